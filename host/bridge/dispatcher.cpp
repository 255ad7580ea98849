#include "bridge/dispatcher.hpp"

#include "bridge/command_contract.gen.hpp"

namespace merx::bridge {

Reply error_reply(const std::string& message) { return Reply{false, to_json_text(Json(message))}; }

Reply run_command(const CommandSpec& spec, const Json& arguments, CommandContext& context) {
  if (auto rejection = check_arguments(spec, arguments)) return error_reply(*rejection);
  try {
    CommandResult result = spec.handler(context, Args(arguments.is_null() ? Json::object() : arguments));
    if (!result.ok()) return error_reply(result.error());
    return Reply{true, to_json_text(result.value())};
  } catch (const ArgumentError& error) {
    return error_reply(argument_error_message(spec.name, error.key(), error.what()));
  } catch (const std::exception& error) {
    return error_reply(std::string(spec.name) + " 执行失败：" + error.what());
  } catch (...) {
    return error_reply(std::string(spec.name) + " 执行失败：未知错误");
  }
}

Dispatcher::Dispatcher() : Dispatcher(contract_commands()) {}

Dispatcher::Dispatcher(std::span<const CommandSpec> commands) : pool_(std::make_unique<WorkerPool>()) {
  for (const auto& spec : commands) add(spec);
}

void Dispatcher::add(const CommandSpec& spec) { commands_.insert_or_assign(std::string(spec.name), spec); }

bool Dispatcher::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

void Dispatcher::dispatch(std::string_view name, const std::string& arguments_json, CommandContext context,
                          ReplyFn reply) {
  const auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(error_reply("command " + std::string(name) + " not found"));
    return;
  }
  const CommandSpec spec = it->second;
  Json arguments = Json::parse(arguments_json.empty() ? std::string("{}") : arguments_json, nullptr, false);
  if (arguments.is_discarded()) {
    reply(error_reply("invalid args for command `" + std::string(name) + "`: arguments are not valid JSON"));
    return;
  }
  if (spec.mode == CommandMode::Sync) {
    reply(run_command(spec, arguments, context));
    return;
  }
  // Reject bad arguments at once, before any work is queued.
  if (auto rejection = check_arguments(spec, arguments)) {
    reply(error_reply(*rejection));
    return;
  }
  pool_->submit(
      [spec, arguments = std::move(arguments), context = std::move(context), reply = std::move(reply)]() mutable {
        Reply answer = run_command(spec, arguments, context);
        try {
          reply(std::move(answer));
        } catch (...) {
          // The caller's window may be gone; nothing is left to answer.
        }
      });
}

Reply Dispatcher::call(std::string_view name, const Json& arguments, CommandContext context) {
  const auto it = commands_.find(name);
  if (it == commands_.end()) return error_reply("command " + std::string(name) + " not found");
  return run_command(it->second, arguments, context);
}

}  // namespace merx::bridge
