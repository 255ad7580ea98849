/*
 * Finds a command by name, parses its argument text, runs its handler and hands a JSON reply to
 * the caller's callback. Sync commands run inline until start_command_lane() creates the lane;
 * afterwards they queue on its single thread, apart from upkeep commands, which go to the worker
 * pool, and main-thread or quick ones that find the lane idle. Async commands go to the network
 * pool or the general one. All these routes end in run_command(), which turns exceptions into
 * error replies. The lane's mutex guards the queue count and the stopping flag, and shut_down()
 * releases a lane command still waiting for the windows' thread.
 */
#include "bridge/dispatcher.hpp"

#include "bridge/command_contract.gen.hpp"
#include "store/runtime_db.hpp"

#include <condition_variable>
#include <mutex>

namespace merx::bridge {
namespace {

// Whether a call is quick enough to run inline when the lane is idle. A page of records without search text is
// read along an index; a search may scan a whole table.
bool quick_call(const CommandSpec& spec, const Json& arguments) {
  if (spec.lane != CommandLane::Quick) return false;
  if (spec.name != "query_runtime_records") return true;
  const Json* options = arguments.is_object() && arguments.contains("options") ? &arguments.at("options") : nullptr;
  // No options, options that are not an object, or no "query" key all mean there is no search
  // text, so the call counts as quick.
  if (options == nullptr || !options->is_object() || !options->contains("query")) return true;
  const Json& query = options->at("query");
  // {"query": ""} and {"query": null} are quick, {"query": "abc"} is not. A query of another type,
  // such as a number, also goes to the lane.
  return query.is_null() || (query.is_string() && query.get_ref<const std::string&>().empty());
}

}  // namespace

// Held by shared_ptr in each lane job and in each job posted to the windows' thread, so a posted
// job that runs late still finds its mutex and flag alive.
struct Dispatcher::Lane {
  MainThreadPost post_to_main;
  std::mutex mutex;
  // Signalled when a posted command has its result and when stopping is set; the lane thread waits
  // for either.
  std::condition_variable changed;
  bool stopping = false;
  std::size_t queued = 0;  // lane commands handed over and not yet ended
};

std::optional<std::string> parse_arguments(std::string_view command, std::string_view arguments_json, Json& out) {
  json::ParseFailure failure;
  // Empty argument text is read as an empty object, so commands without arguments may be sent with
  // none.
  if (json::parse_bounded(arguments_json.empty() ? std::string_view("{}") : arguments_json, out, failure)) {
    return std::nullopt;
  }
  if (failure.kind == json::ParseFailure::Kind::Invalid) {
    return "invalid args for command `" + std::string(command) + "`: arguments are not valid JSON";
  }
  if (!failure.key.empty()) return argument_error_message(command, failure.key, failure.detail);
  return "invalid args for command `" + std::string(command) + "`: " + failure.detail;
}

// Uses a binary Json value as a marker for text that is already JSON. Handlers must not return
// binary for any other purpose, because result_text sends such bytes out unchanged.
Json json_text_result(std::string_view text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()));
}

std::string result_text(const Json& value) {
  if (!value.is_binary()) return to_json_text(value);
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

// The message is itself encoded as a JSON string, so quotes and line breaks in it are escaped and
// the page can parse errors like results.
Reply error_reply(const std::string& message) { return Reply{false, to_json_text(Json(message))}; }

Reply run_command(const CommandSpec& spec, const Json& arguments, CommandContext& context) {
  // Runs before the handler on every route, so a handler is not entered with arguments that break
  // the command's spec.
  if (auto rejection = check_arguments(spec, arguments)) return error_reply(*rejection);
  try {
    // Null arguments become an empty object, so the handler can look keys up either way.
    CommandResult result = spec.handler(context, Args(arguments.is_null() ? Json::object() : arguments));
    if (!result.ok()) return error_reply(result.error());
    return Reply{true, result_text(result.value())};
  } catch (const ArgumentError& error) {
    return error_reply(argument_error_message(spec.name, error.key(), error.what()));
  } catch (const std::exception& error) {
    return error_reply(std::string(spec.name) + " 执行失败：" + error.what());
  } catch (...) {
    return error_reply(std::string(spec.name) + " 执行失败：未知错误");
  }
}

Dispatcher::Dispatcher() : Dispatcher(contract_commands()) {}

Dispatcher::Dispatcher(std::span<const CommandSpec> commands)
    : Dispatcher(store::Store::at_platform_location(), commands) {}

Dispatcher::Dispatcher(store::Store store) : Dispatcher(std::move(store), contract_commands()) {}

// The other constructors all end here. No lane exists yet, so sync commands run inline until one
// is started.
Dispatcher::Dispatcher(store::Store store, std::span<const CommandSpec> commands)
    : store_(std::move(store)),
      network_pool_(std::make_unique<WorkerPool>(kNetworkThreads)),
      pool_(std::make_unique<WorkerPool>(kWorkerThreads)) {
  for (const auto& spec : commands) add(spec);
}

// The map has no lock of its own, so adding a command must not overlap a dispatch on another
// thread.
void Dispatcher::add(const CommandSpec& spec) { commands_.insert_or_assign(std::string(spec.name), spec); }

bool Dispatcher::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

void Dispatcher::dispatch(std::string_view name, const std::string& arguments_json, CommandContext context,
                          ReplyFn reply) {
  // Replaces whatever store the caller's context held, so handlers always work on this
  // dispatcher's store.
  context.store = &store_;
  const auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(error_reply("command " + std::string(name) + " not found"));
    return;
  }
  // A copy, because queued jobs may run after the map entry has been replaced.
  const CommandSpec spec = it->second;
  Json arguments;
  if (auto rejection = parse_arguments(name, arguments_json, arguments)) {
    reply(error_reply(*rejection));
    return;
  }
  // Without a lane this is false even for upkeep commands, so they run inline like the other sync
  // ones.
  const bool upkeep = lane_ && spec.lane == CommandLane::Upkeep;
  if (spec.mode == CommandMode::Sync && !upkeep) {
    bool inline_call = !lane_;
    if (lane_ && (spec.lane == CommandLane::Main || quick_call(spec, arguments))) {
      // Nothing ahead of it on the lane: running it here keeps the order, and no lane command can start meanwhile
      // (the lane only gets work from here).
      std::lock_guard lock(lane_->mutex);
      // The count includes the command now running, so zero means idle and not merely that nothing
      // waits behind it.
      inline_call = lane_->queued == 0;
    }
    // The lock is already released here; the handler must not run under it, since the lane's jobs
    // need it to finish.
    if (inline_call) {
      reply(run_command(spec, arguments, context));
      return;
    }
    {
      std::lock_guard lock(lane_->mutex);
      // Counted before the submit: a job that ended at once would otherwise lower an unsigned zero
      // and wrap it.
      ++lane_->queued;
    }
    lane_thread_->submit([lane = lane_, spec, arguments = std::move(arguments), context = std::move(context),
                          reply = std::move(reply)]() mutable {
      Reply answer;
      if (spec.lane != CommandLane::Main) {
        answer = run_command(spec, arguments, context);
      } else {
        // Posted to the windows' thread and waited for, so the next lane command starts after this one ended.
        auto done = std::make_shared<std::optional<Reply>>();
        lane->post_to_main([lane, done, spec, arguments, context]() mutable {
          {
            std::lock_guard lock(lane->mutex);
            // The waiter has been released by the stopping flag, so the command is skipped.
            if (lane->stopping) return;
          }
          Reply result = run_command(spec, arguments, context);
          std::lock_guard lock(lane->mutex);
          *done = std::move(result);
          lane->changed.notify_all();
        });
        std::unique_lock lock(lane->mutex);
        // The condition is tested under the lock, so a result that arrived before the wait, or a
        // wake-up without cause, is handled. If a result and stopping are both there, the result
        // is answered.
        lane->changed.wait(lock, [&] { return done->has_value() || lane->stopping; });
        answer = done->has_value() ? std::move(**done) : error_reply("程序正在退出，命令未执行");
      }
      try {
        reply(std::move(answer));
      } catch (...) {
        // The caller's window may be gone; nothing is left to answer.
      }
      std::lock_guard lock(lane->mutex);
      // Lowered only after the reply was handed over, so a later quick command cannot run inline
      // and answer ahead of this one.
      --lane->queued;
    });
    return;
  }
  // Reject bad arguments at once, before any work is queued.
  if (auto rejection = check_arguments(spec, arguments)) {
    reply(error_reply(*rejection));
    return;
  }
  // Network calls have their own threads, so slow ones do not use up those of the other commands.
  // Upkeep commands sent off the lane land in the general pool.
  WorkerPool& pool = spec.lane == CommandLane::Network ? *network_pool_ : *pool_;
  pool.submit(
      [spec, arguments = std::move(arguments), context = std::move(context), reply = std::move(reply)]() mutable {
        Reply answer = run_command(spec, arguments, context);
        try {
          reply(std::move(answer));
        } catch (...) {
          // The caller's window may be gone; nothing is left to answer.
        }
      });
}

void Dispatcher::start_command_lane(MainThreadPost post_to_main) {
  // A second call changes nothing: the first lane and its post function stay in use.
  if (lane_) return;
  lane_ = std::make_shared<Lane>();
  lane_->post_to_main = std::move(post_to_main);
  // Exactly one thread, which is what keeps lane commands in order and one at a time.
  lane_thread_ = std::make_unique<WorkerPool>(1);
}

// The work is counted like a command, so quick commands dispatched meanwhile queue behind it.
// Without a lane an exception reaches the caller; on the lane it is swallowed.
void Dispatcher::run_on_lane(std::function<void()> work) {
  if (!lane_) {
    work();
    return;
  }
  {
    std::lock_guard lock(lane_->mutex);
    ++lane_->queued;
  }
  lane_thread_->submit([lane = lane_, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      // Preparation only: the commands that need its result report their own failures.
    }
    std::lock_guard lock(lane->mutex);
    --lane->queued;
  });
}

void Dispatcher::shut_down() {
  if (!lane_) return;
  {
    std::lock_guard lock(lane_->mutex);
    // Set under the mutex so that a lane thread between testing its condition and going to sleep
    // cannot miss the change.
    lane_->stopping = true;
  }
  lane_->changed.notify_all();
}

Dispatcher::~Dispatcher() {
  // Has to come before the join below: a lane command waiting for a windows' thread that no longer
  // runs jobs would otherwise block it forever.
  shut_down();
  lane_thread_.reset();  // runs what is queued, then joins
}

// Runs on the caller's own thread whatever the command's mode or lane, and so does not keep order
// with queued lane commands.
Reply Dispatcher::call(std::string_view name, const Json& arguments, CommandContext context) {
  context.store = &store_;
  const auto it = commands_.find(name);
  if (it == commands_.end()) return error_reply("command " + std::string(name) + " not found");
  return run_command(it->second, arguments, context);
}

}  // namespace merx::bridge
