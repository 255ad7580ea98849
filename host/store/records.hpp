#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "store/search.hpp"
#include "store/sqlite.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merx::store {

class Store;

inline constexpr const char* kUnknownRecordKind = "未知运行时记录类型。";
inline constexpr const char* kRecordMissingId = "运行时记录缺少 id。";

enum class RecordKind { Task, Asset, Log, ToolRun, RoiHistory };

struct RecordTable {
  RecordKind kind;
  std::string_view table;
  std::string_view time_column;
};

// "task", "asset", "log", "toolRun", "roiHistory" → their table; anything else is unknown.
Result<RecordTable> runtime_table_for_kind(std::string_view kind);

struct RuntimeQueryOptions {
  std::string kind;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint32_t> offset;
  std::optional<std::string> created_after;
  std::optional<std::string> query;
  std::optional<std::string> status;
  std::optional<std::string> level;
  std::optional<std::string> category;
  std::optional<std::string> tool_id;
  std::optional<std::string> asset_category;
  std::optional<std::string> sort;

  // Absent and null fields read alike; a field of the wrong type is a decode failure.
  static Result<RuntimeQueryOptions> from_json(const Json& options);
};

struct WhereClause {
  std::string sql;  // "" or " WHERE …"
  std::vector<std::string> parameters;
};

// Record time used by the createdAfter filter.
std::string_view runtime_time_expression(const RecordTable& table);
std::string_view runtime_order_clause(const RecordTable& table, const std::optional<std::string>& sort);
// How the tool filter is written for a page: as an index lookup (few matching assets), or so that the page is
// read in record-time order and filtered on the way (many matching assets). The matches are the same.
enum class ToolFilterPlan { Lookup, Scan };

ToolFilterPlan tool_filter_plan(Connection& connection, const RecordTable& table, const RuntimeQueryOptions& options);

// How a search-table match is written for a page of logs: as a filter on the record-time walk (many matches, the
// page fills early in the walk), or as a lookup of each match followed by a sort (few matches, which a walk
// would look for through the whole table). The matches and their order are the same.
enum class SearchPlan { Scan, Lookup };

// Lookup when the search table holds at most a thousand matches (found by reading no further than that).
SearchPlan search_plan(Connection& connection, const RecordTable& table, std::optional<std::string_view> search_table,
                       const RuntimeQueryOptions& options);

WhereClause build_runtime_where_clause(const RecordTable& table, std::string_view time_expression,
                                       const RuntimeQueryOptions& options, std::optional<std::string_view> search_table,
                                       ToolFilterPlan tool_plan = ToolFilterPlan::Lookup,
                                       SearchPlan match_plan = SearchPlan::Scan);
// Page size: 100 when absent, 0 → 1, above 500 → 500.
std::uint32_t runtime_page_limit(const std::optional<std::uint32_t>& limit);

// Writes record rows of one command, keeping the prepared statements between rows.
class PayloadWriter {
 public:
  explicit PayloadWriter(Connection& connection) : connection_(connection) {}
  // Upsert of one record row (its time column set to now) plus its search row.
  Status save(std::string_view table, std::string_view id, const Json& payload);

 private:
  Connection& connection_;
  std::string table_;
  std::optional<Statement> upsert_;
  std::optional<SearchRowSync> search_;
};

// Upsert of one record row (its time column set to now) plus its search row.
Status save_payload_row(Connection& connection, std::string_view table, std::string_view id, const Json& payload);
// Every payload of a table, newest first.
Result<std::vector<Json>> load_payload_rows(Connection& connection, std::string_view table,
                                            std::string_view time_column);

// The id of a payload when it is a string that is not blank after trimming (returned untrimmed).
std::optional<std::string> usable_record_id(const Json& payload);

// Runs `body` inside one transaction that is committed whatever `body` answers, so the writes made before a
// failure stay, as they would with one statement at a time; it only spares a disk sync per row.
Status with_committed_writes(Connection& connection, const std::function<Status()>& body);

Status upsert_runtime_record(Store& store, std::string_view kind, const Json& payload);
Status delete_runtime_record(Store& store, std::string_view kind, std::string_view id);
Status clear_runtime_records(Store& store, std::string_view kind);
// The page as the reply's JSON text: the stored documents passed through as they are (see json::append_stored).
Result<std::string> query_runtime_records_text(Store& store, const RuntimeQueryOptions& options);
Result<Json> query_runtime_records(Store& store, const RuntimeQueryOptions& options);
Result<std::int64_t> count_runtime_records(Store& store, const RuntimeQueryOptions& options);

}  // namespace merx::store
