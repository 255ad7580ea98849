// Runtime records, runtime logs, the log search table and the shell state.
#include "bridge/command_contract.gen.hpp"
#include "store/logs.hpp"
#include "store/records.hpp"
#include "store/search.hpp"
#include "store/shell_state.hpp"

namespace merx::commands {
namespace {

// Shared by the query and the count, so both read their options the same way. Options that do not
// parse are thrown as an ArgumentError naming the "options" key, so callers must run under
// run_command, which turns the throw into an error reply.
store::RuntimeQueryOptions query_options(const Args& args) {
  auto options = store::RuntimeQueryOptions::from_json(args.value("options"));
  if (!options) throw bridge::ArgumentError("options", options.error());
  return std::move(options).value();
}

// Reduces a Status to a command result: plain true on success, otherwise the store's error. It
// serves the writers that have nothing else to report.
CommandResult done(const Status& status) {
  if (!status) return fail(status.error());
  return Json(true);
}

}  // namespace

CommandResult load_state(CommandContext& context, const Args&) {
  auto state = store::load_state(context.runtime_store());
  if (!state) return fail(state.error());
  return state->to_json();
}

// Decoding comes before the store is touched, so a state that does not decode throws and the saved
// one stays as it was.
CommandResult save_state(CommandContext& context, const Args& args) {
  auto state = store::PersistedState::decode(args.value("state"));
  if (!state) throw bridge::ArgumentError("state", state.error());
  return done(store::save_state(context.runtime_store(), *state));
}

// The payload goes to the store as given; this layer does not look at its shape.
CommandResult upsert_runtime_record(CommandContext& context, const Args& args) {
  return done(store::upsert_runtime_record(context.runtime_store(), args.string("kind"), args.value("payload")));
}

CommandResult delete_runtime_record(CommandContext& context, const Args& args) {
  return done(store::delete_runtime_record(context.runtime_store(), args.string("kind"), args.string("id")));
}

CommandResult clear_runtime_records(CommandContext& context, const Args& args) {
  return done(store::clear_runtime_records(context.runtime_store(), args.string("kind")));
}

// The store answers with JSON text already written out. Wrapping it with json_text_result lets
// result_text send those bytes as they are, without parsing and writing a large page again.
CommandResult query_runtime_records(CommandContext& context, const Args& args) {
  auto records = store::query_runtime_records_text(context.runtime_store(), query_options(args));
  if (!records) return fail(records.error());
  return bridge::json_text_result(*records);
}

CommandResult count_runtime_records(CommandContext& context, const Args& args) {
  auto count = store::count_runtime_records(context.runtime_store(), query_options(args));
  if (!count) return fail(count.error());
  return Json(*count);
}

CommandResult append_runtime_logs(CommandContext& context, const Args& args) {
  return done(store::append_runtime_logs(context.runtime_store(), args.value("entries")));
}

// Bad options throw as an argument error, while a failure during the pruning comes back as an
// ordinary failed result.
CommandResult prune_runtime_logs(CommandContext& context, const Args& args) {
  auto options = store::LogPruneOptions::from_json(args.value("options"));
  if (!options) throw bridge::ArgumentError("options", options.error());
  auto result = store::prune_runtime_logs(context.runtime_store(), *options);
  if (!result) return fail(result.error());
  return result->to_json();
}

// Takes no arguments and answers with the diagnostics the rebuild returns.
CommandResult rebuild_log_fts(CommandContext& context, const Args&) {
  auto diagnostics = store::rebuild_log_fts(context.runtime_store());
  if (!diagnostics) return fail(diagnostics.error());
  return diagnostics->to_json();
}

}  // namespace merx::commands
