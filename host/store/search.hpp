#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace merx::store {

class Store;

inline constexpr const char* kSearchTokenizer = "trigram";
inline constexpr const char* kLogFtsUnavailableReason = "app_logs_fts 不可用，已回退结构化字段搜索";
inline constexpr const char* kLogFtsIncompleteReason = "日志全文索引未完整，已回退结构化字段搜索";

struct LogFtsDiagnostics {
  bool available = false;
  bool ready = false;
  std::int64_t indexed_rows = 0;
  std::int64_t log_rows = 0;
  std::optional<std::string> fallback_reason;

  Json to_json() const;
};

// Creates the log search table and records its migration.
Status initialize_app_logs_fts(Connection& connection);
// Creates the task and asset search tables, records their migration and refills them when incomplete.
Status initialize_runtime_records_fts(Connection& connection);

// The search table of a record table (task_records, generated_assets, app_logs), else nothing.
std::optional<std::string_view> fts_table_for(std::string_view table);

bool app_logs_fts_available(Connection& connection);
bool runtime_record_fts_available(Connection& connection, std::string_view table);
bool runtime_record_fts_ready(Connection& connection, std::string_view table);

// The search table a free-text query may use: only for three or more characters and a complete table.
std::optional<std::string_view> searchable_fts_table(Connection& connection, std::string_view table,
                                                     const std::optional<std::string>& query);

// The text indexed for one record of the table (the row form).
std::string search_content(std::string_view table, const Json& payload);

// Keeps the search rows of one record table in step with its writes. Search rows share their record's rowid,
// so a row is replaced without scanning the search table (its id column cannot be indexed).
class SearchRowSync {
 public:
  // Looks once whether the table has a search table; without one, replace() does nothing.
  SearchRowSync(Connection& connection, std::string_view table);
  Status replace(std::int64_t rowid, std::string_view id, const Json& payload);

 private:
  Connection& connection_;
  std::string table_;
  std::optional<std::string> search_table_;
  std::optional<Statement> delete_;
  std::optional<Statement> insert_;
};

Status delete_app_log_fts(Connection& connection, std::int64_t rowid);
Status delete_runtime_record_fts(Connection& connection, std::string_view table, std::int64_t rowid);
Status clear_app_log_fts(Connection& connection);

Status rebuild_app_logs_fts(Connection& connection);
Status rebuild_runtime_record_fts(Connection& connection, std::string_view table);

LogFtsDiagnostics get_log_fts_diagnostics(Connection& connection);

// "SELECT COUNT(*) FROM " + table.
Result<std::int64_t> count_rows(Connection& connection, std::string_view table);

// Names of the search tables.
inline constexpr std::string_view kSearchTables[] = {"app_logs_fts", "task_records_fts", "generated_assets_fts"};

// One bounded step of merging a search table's index segments (about `pages` pages written); answers whether it
// found work, so that repeating it until it answers false leaves at most one segment of each size. Every write
// leaves a new small segment, and a search reads each segment, so a merged index answers faster.
Result<bool> merge_search_segments(Connection& connection, std::string_view search_table, int pages);

// The rebuild_log_fts command: creates the log search table if missing, refills it and reports.
Result<LogFtsDiagnostics> rebuild_log_fts(Store& store);

}  // namespace merx::store
