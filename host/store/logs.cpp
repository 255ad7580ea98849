#include "store/logs.hpp"

#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace merx::store {
namespace {

constexpr std::array<std::string_view, 7> kRoutineInfoEvents = {
    "tool_window.closed",
    "app.version_current",
    "tool_window.reconciled",
    "tool_window.opened_or_focused",
    "system.runtime_diagnostics_loaded",
    "tool_window.provider_keys_checked",
    "storage.startup_temp_cleanup_completed",
};

constexpr std::array<std::string_view, 4> kPruneLevels = {"error", "warning", "info", "debug"};

Result<std::int64_t> run_counted(Connection& connection, Statement& statement, const char* context) {
  if (auto done = statement.run(); !done) return fail(done.error().describe(context));
  return connection.changes();
}

}  // namespace

Result<LogPruneOptions> LogPruneOptions::from_json(const Json& options) {
  if (!options.is_object()) return fail("invalid type: expected an object");
  LogPruneOptions out;
  const std::pair<const char*, std::int64_t*> fields[] = {{"errorRetentionDays", &out.error_retention_days},
                                                          {"warningRetentionDays", &out.warning_retention_days},
                                                          {"infoRetentionDays", &out.info_retention_days},
                                                          {"debugRetentionDays", &out.debug_retention_days},
                                                          {"shortRetentionDays", &out.short_retention_days},
                                                          {"keepErrors", &out.keep_errors},
                                                          {"keepWarnings", &out.keep_warnings},
                                                          {"keepInfo", &out.keep_info},
                                                          {"keepDebug", &out.keep_debug}};
  for (const auto& [key, target] : fields) {
    const auto it = options.find(key);
    if (it == options.end() || it->is_null()) return fail(std::string("missing field `") + key + "`");
    const bool non_negative = it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
    if (!non_negative || (it->is_number_unsigned() && it->get<std::uint64_t>() > 0x7fffffffffffffffULL)) {
      return fail(std::string("invalid value for `") + key + "`: expected a non-negative integer");
    }
    *target = it->get<std::int64_t>();
  }
  return out;
}

Json LogPruneResult::to_json() const {
  Json out = Json::object();
  out["deletedLogs"] = deleted_logs;
  out["remainingLogs"] = remaining_logs;
  return out;
}

bool is_routine_log_entry(const Json& payload) {
  if (!payload.is_object()) return false;
  // A missing level counts as "info" here as in every other retention rule.
  const auto found = payload.find("level");
  const Json level = found == payload.end() || found->is_null() ? Json("info") : *found;
  if (level == "debug") return true;
  if (level != "info") return false;
  const auto event = payload.find("event");
  if (event == payload.end() || !event->is_string()) return false;
  for (std::string_view routine : kRoutineInfoEvents) {
    if (event->get_ref<const std::string&>() == routine) return true;
  }
  return false;
}

Status append_runtime_logs(Store& store, const Json& entries) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  if (!entries.is_array() || entries.empty()) return {};
  PayloadWriter writer(*connection);
  return with_committed_writes(*connection, [&]() -> Status {
    for (const Json& entry : entries) {
      auto id = usable_record_id(entry);
      if (!id) continue;
      if (auto saved = writer.save("app_logs", *id, entry); !saved) return saved;
    }
    return {};
  });
}

Result<std::int64_t> delete_logs_by_level_age(Connection& connection, std::string_view level, std::int64_t days) {
  const std::int64_t d = days < 1 ? 1 : days;
  auto statement = connection.prepare(
      "DELETE FROM app_logs WHERE COALESCE(json_extract(payload, '$.level'), 'info') = ?1 "
      "AND created_at < datetime('now', ?2)");
  if (!statement) return fail(statement.error().describe("按级别清理旧日志"));
  statement->bind(1, level).bind(2, "-" + std::to_string(d) + " days");
  return run_counted(connection, *statement, "按级别清理旧日志");
}

Result<std::int64_t> delete_logs_over_level_cap(Connection& connection, std::string_view level, std::int64_t keep) {
  auto statement = connection.prepare(
      "DELETE FROM app_logs WHERE id IN (SELECT id FROM app_logs "
      "WHERE COALESCE(json_extract(payload, '$.level'), 'info') = ?1 ORDER BY created_at DESC LIMIT -1 OFFSET ?2)");
  if (!statement) return fail(statement.error().describe("按数量裁剪日志"));
  statement->bind(1, level).bind(2, keep);
  return run_counted(connection, *statement, "按数量裁剪日志");
}

Result<std::int64_t> delete_payload_rows_by_age(Connection& connection, std::string_view table,
                                                std::string_view time_column, std::int64_t days,
                                                const std::function<bool(const Json&)>& predicate,
                                                std::string_view candidates) {
  std::vector<std::pair<std::int64_t, std::string>> expired;
  {
    auto statement = connection.prepare(
        "SELECT rowid, id, payload FROM " + std::string(table) + " WHERE " + std::string(time_column) +
        " < datetime('now', ?1)" + (candidates.empty() ? std::string() : " AND (" + std::string(candidates) + ")"));
    if (!statement) return fail(statement.error().describe("查询过期运行时记录"));
    statement->bind(1, "-" + std::to_string(days) + " days");
    // Binding a short text cannot fail ("读取过期运行时记录"); every step reads a row, whether or not the rows
    // before it were kept.
    for (;;) {
      auto row = statement->step();
      if (!row) return fail(row.error().describe("读取过期运行时记录行"));
      if (!*row) break;
      Json payload;
      try {
        payload = json::parse_stored(statement->column_text(2));
      } catch (const std::exception& error) {
        return fail(std::string(error.what()));
      }
      if (predicate(payload)) expired.emplace_back(statement->column_int(0), statement->column_text(1));
    }
  }
  auto remove = connection.prepare("DELETE FROM " + std::string(table) + " WHERE id = ?1");
  if (!remove) return fail(remove.error().describe("删除过期运行时记录"));
  std::int64_t deleted = 0;
  for (const auto& [rowid, id] : expired) {
    (void)remove->reset();
    remove->bind(1, id);
    if (auto done = remove->run(); !done) return fail(done.error().describe("删除过期运行时记录"));
    auto unindexed = table == "app_logs" ? delete_app_log_fts(connection, rowid)
                                         : delete_runtime_record_fts(connection, table, rowid);
    if (!unindexed) return fail(unindexed.error());
    ++deleted;
  }
  return deleted;
}

Result<LogPruneResult> prune_runtime_logs(Store& store, const LogPruneOptions& options) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto before = count_rows(*connection, "app_logs");
  if (!before) return fail(before.error());

  const std::int64_t retention[] = {options.error_retention_days, options.warning_retention_days,
                                    options.info_retention_days, options.debug_retention_days};
  for (std::size_t i = 0; i < kPruneLevels.size(); ++i) {
    if (auto deleted = delete_logs_by_level_age(*connection, kPruneLevels[i], retention[i]); !deleted) {
      return fail(deleted.error());
    }
  }
  if (auto deleted = delete_payload_rows_by_age(*connection, "app_logs", "created_at", options.short_retention_days,
                                                is_routine_log_entry, kRoutineLogCandidates);
      !deleted) {
    return fail(deleted.error());
  }
  const std::int64_t keep[] = {options.keep_errors, options.keep_warnings, options.keep_info, options.keep_debug};
  for (std::size_t i = 0; i < kPruneLevels.size(); ++i) {
    if (auto deleted = delete_logs_over_level_cap(*connection, kPruneLevels[i], keep[i]); !deleted) {
      return fail(deleted.error());
    }
  }
  if (auto rebuilt = rebuild_app_logs_fts(*connection); !rebuilt) return fail(rebuilt.error());
  if (auto optimized = connection->exec("PRAGMA optimize"); !optimized) {
    return fail(optimized.error().describe("优化日志数据库"));
  }
  auto after = count_rows(*connection, "app_logs");
  if (!after) return fail(after.error());
  return LogPruneResult{*before > *after ? *before - *after : 0, *after};
}

}  // namespace merx::store
