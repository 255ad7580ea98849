// Runtime records, runtime logs, the log search table and the shell state.
#include "bridge/command_contract.gen.hpp"
#include "store/logs.hpp"
#include "store/records.hpp"
#include "store/search.hpp"
#include "store/shell_state.hpp"

namespace merx::commands {
namespace {

store::RuntimeQueryOptions query_options(const Args& args) {
  auto options = store::RuntimeQueryOptions::from_json(args.value("options"));
  if (!options) throw bridge::ArgumentError("options", options.error());
  return std::move(options).value();
}

CommandResult done(const Status& status) {
  if (!status) return fail(status.error());
  return Json(true);
}

}  // namespace

CommandResult load_state(CommandContext&, const Args&) {
  auto state = store::load_state();
  if (!state) return fail(state.error());
  return state->to_json();
}

CommandResult save_state(CommandContext&, const Args& args) {
  auto state = store::PersistedState::decode(args.value("state"));
  if (!state) throw bridge::ArgumentError("state", state.error());
  return done(store::save_state(*state));
}

CommandResult upsert_runtime_record(CommandContext&, const Args& args) {
  return done(store::upsert_runtime_record(args.string("kind"), args.value("payload")));
}

CommandResult delete_runtime_record(CommandContext&, const Args& args) {
  return done(store::delete_runtime_record(args.string("kind"), args.string("id")));
}

CommandResult clear_runtime_records(CommandContext&, const Args& args) {
  return done(store::clear_runtime_records(args.string("kind")));
}

CommandResult query_runtime_records(CommandContext&, const Args& args) {
  auto records = store::query_runtime_records_text(query_options(args));
  if (!records) return fail(records.error());
  return bridge::json_text_result(*records);
}

CommandResult count_runtime_records(CommandContext&, const Args& args) {
  auto count = store::count_runtime_records(query_options(args));
  if (!count) return fail(count.error());
  return Json(*count);
}

CommandResult append_runtime_logs(CommandContext&, const Args& args) {
  return done(store::append_runtime_logs(args.value("entries")));
}

CommandResult prune_runtime_logs(CommandContext&, const Args& args) {
  auto options = store::LogPruneOptions::from_json(args.value("options"));
  if (!options) throw bridge::ArgumentError("options", options.error());
  auto result = store::prune_runtime_logs(*options);
  if (!result) return fail(result.error());
  return result->to_json();
}

CommandResult rebuild_log_fts(CommandContext&, const Args&) {
  auto diagnostics = store::rebuild_log_fts();
  if (!diagnostics) return fail(diagnostics.error());
  return diagnostics->to_json();
}

}  // namespace merx::commands
