/*
 * Saves, deletes, counts and pages through JSON payloads kept one per row in SQLite tables. A kind
 * text is first resolved to a RecordTable, whose fixed table name is spliced into the SQL while
 * ids and filter values are bound. Writes go through PayloadWriter, which upserts the record and
 * uses the rowid it gets back to replace the search row. A page query picks its plans, builds a
 * WHERE clause with positional parameters, then tries a shortcut through the search table for
 * common log terms before running the general query. The plans change what a query costs, not
 * which rows match, so an error while planning just selects a default plan.
 */
#include "store/records.hpp"

#include "core/text.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace merx::store {
namespace {

// Entry i here belongs to name i in kKindNames, so both arrays must be changed together and in the
// same order. For example "log" is at index 2 in the names and app_logs is at index 2 here.
constexpr std::array<RecordTable, 5> kRecordTables = {{
    {RecordKind::Task, "task_records", "updated_at"},
    {RecordKind::Asset, "generated_assets", "updated_at"},
    {RecordKind::Log, "app_logs", "created_at"},
    {RecordKind::ToolRun, "tool_runs", "updated_at"},
    {RecordKind::RoiHistory, "roi_history_records", "updated_at"},
}};
constexpr std::array<std::string_view, 5> kKindNames = {"task", "asset", "log", "toolRun", "roiHistory"};

// The createdAfter filter, the log order and the shortcut in newest_log_matches must all mean the
// same time, the payload's own createdAt with the column as fallback. SQLite uses an index on an
// expression only when the query spells that same expression, so a rewording here can cost the
// index.
constexpr std::string_view kLogTime = "COALESCE(json_extract(payload, '$.createdAt'), created_at)";
// Two payload times are tried before the column. The task and asset orders below go from createdAt
// straight to the updated_at column, so this expression is for filtering and is not
// interchangeable with them.
constexpr std::string_view kRecordTime =
    "COALESCE(json_extract(payload, '$.createdAt'), json_extract(payload, '$.updatedAt'), updated_at)";

// The LIKE fallback's search expression: fixed per table, lower-cased by SQLite (ASCII letters only).
std::string search_expression(const std::initializer_list<std::string_view>& keys) {
  // Joins the fields with spaces: the keys level and event give LOWER(COALESCE(level, '') || ' '
  // || COALESCE(event, '')), each read through json_extract. Without COALESCE one missing field
  // would make the whole concatenation NULL and the row could not match. The space keeps the end
  // of one field and the start of the next from forming a word. Keys go into the SQL unescaped, so
  // they have to be plain literals.
  std::string sql = "LOWER(";
  bool first = true;
  for (std::string_view key : keys) {
    if (!first) sql += " || ' ' || ";
    first = false;
    sql += "COALESCE(json_extract(payload, '$.";
    sql += key;
    sql += "'), '')";
  }
  return sql + ")";
}

// The expressions are static locals, built together on the first call and kept for the life of the
// program, so the returned reference stays valid.
const std::string& like_search_expression(RecordKind kind) {
  static const std::string log = search_expression({"level", "category", "event", "scope", "message", "detail",
                                                    "source", "taskId", "providerId", "platformId", "requestId"});
  static const std::string task = search_expression(
      {"toolName", "inputSummary", "productName", "modelName", "providerId", "platformId", "status", "errorSummary",
       "filePath", "providerRequestId", "providerTaskId", "requestId", "outputAssetIds", "metadata"});
  static const std::string asset =
      search_expression({"title", "productName", "toolName", "toolId", "modelName", "providerId", "platformId", "type",
                         "source", "assetRole", "prompt", "filePath", "remoteUrl", "providerRequestId",
                         "providerTaskId", "requestId", "taskId", "metadata"});
  static const std::string tool_run = search_expression({"toolId", "toolName", "status", "summary", "errorSummary"});
  static const std::string roi_history =
      search_expression({"productName", "platformId", "providerId", "mode", "cardExportName", "pdfExportName"});
  switch (kind) {
    case RecordKind::Log:
      return log;
    case RecordKind::Task:
      return task;
    case RecordKind::Asset:
      return asset;
    case RecordKind::ToolRun:
      return tool_run;
    case RecordKind::RoiHistory:
      return roi_history;
  }
  return log;
}

// The option trimmed, when that leaves something.
std::optional<std::string> filter_value(const std::optional<std::string>& option) {
  if (!option) return std::nullopt;
  std::string value = text::trim(*option);
  if (value.empty()) return std::nullopt;
  return value;
}

// Two layers of answer: a failed Result means the field has the wrong type, while a successful
// Result holding an empty optional means it was absent or null. Text is returned untrimmed;
// trimming happens later in filter_value, because some comparisons need the raw text.
Result<std::optional<std::string>> read_string(const Json& options, const char* key) {
  const auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(std::string("invalid type for `") + key + "`: expected a string");
  return std::optional<std::string>(it->get<std::string>());
}

// Absent or null gives an empty optional, so the caller can tell "no limit" from a limit of 0.
Result<std::optional<std::uint32_t>> read_u32(const Json& options, const char* key) {
  const auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::optional<std::uint32_t>();
  // A JSON integer may be held as signed or unsigned, so both forms are tested against the same
  // range. 4294967295 passes, while 4294967296, -1 and 5.0 are refused; a floating-point number is
  // not an integer here even when it is whole.
  const bool in_range =
      (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) ||
      (it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
       it->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max());
  if (!in_range) return fail(std::string("invalid value for `") + key + "`: expected an unsigned 32-bit integer");
  return std::optional<std::uint32_t>(static_cast<std::uint32_t>(it->get<std::uint64_t>()));
}

// Wraps the text in double quotes and doubles the quotes inside it, so that the search engine
// reads one phrase instead of query operators such as OR or *. For example say "hi" becomes "say
// ""hi""".
std::string fts_phrase(std::string_view value) {
  std::string phrase = "\"";
  for (char ch : value) {
    phrase += ch;
    if (ch == '"') phrase += '"';
  }
  return phrase + "\"";
}

}  // namespace

// Compares exactly, with no trimming or case folding, so "Log" is an unknown kind. Callers splice
// the table name found here into their SQL rather than the text they were given.
Result<RecordTable> runtime_table_for_kind(std::string_view kind) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == kind) return kRecordTables[i];
  }
  return fail(kUnknownRecordKind);
}

// Only checks shapes: the kind must be a string, but whether it names a table is decided later by
// runtime_table_for_kind. The first bad field ends the decoding, so its error is the one reported.
// Keys not read here are ignored.
Result<RuntimeQueryOptions> RuntimeQueryOptions::from_json(const Json& options) {
  if (!options.is_object()) return fail("invalid type: expected an object");
  RuntimeQueryOptions out;
  const auto kind = options.find("kind");
  if (kind == options.end() || kind->is_null()) return fail("missing field `kind`");
  if (!kind->is_string()) return fail("invalid type for `kind`: expected a string");
  out.kind = kind->get<std::string>();
  auto limit = read_u32(options, "limit");
  if (!limit) return fail(limit.error());
  out.limit = *limit;
  auto offset = read_u32(options, "offset");
  if (!offset) return fail(offset.error());
  out.offset = *offset;
  // Pairs each JSON key with the member it fills. The pointers aim into the local `out`, which
  // outlives the loop. A new text option needs a row here as well as its member.
  const std::pair<const char*, std::optional<std::string>*> strings[] = {{"createdAfter", &out.created_after},
                                                                         {"query", &out.query},
                                                                         {"status", &out.status},
                                                                         {"level", &out.level},
                                                                         {"category", &out.category},
                                                                         {"toolId", &out.tool_id},
                                                                         {"assetCategory", &out.asset_category},
                                                                         {"sort", &out.sort}};
  for (const auto& [key, target] : strings) {
    auto value = read_string(options, key);
    if (!value) return fail(value.error());
    *target = std::move(value).value();
  }
  return out;
}

std::string_view runtime_time_expression(const RecordTable& table) {
  return table.kind == RecordKind::Log ? kLogTime : kRecordTime;
}

// An unrecognised sort, or one meant for another kind, means newest first: "title" on logs is the
// same as no sort. Each clause must end in its direction word, because query_runtime_records_text
// looks for a trailing " DESC" or " ASC" to choose the shortcut and to append the rowid tie-break.
std::string_view runtime_order_clause(const RecordTable& table, const std::optional<std::string>& sort) {
  const std::string_view name = sort ? std::string_view(*sort) : std::string_view("newest");
  switch (table.kind) {
    case RecordKind::Log:
      return name == "oldest" ? "COALESCE(json_extract(payload, '$.createdAt'), created_at) ASC"
                              : "COALESCE(json_extract(payload, '$.createdAt'), created_at) DESC";
    case RecordKind::Task:
    case RecordKind::Asset:
      // The cast makes progress compare as a number whatever its stored type. SQLite sorts text
      // above numbers, so without it a progress stored as the text "9" would come before the
      // number 40 in this descending order.
      if (table.kind == RecordKind::Task && name == "progress") {
        return "CAST(COALESCE(json_extract(payload, '$.progress'), 0) AS REAL) DESC, updated_at DESC";
      }
      if (table.kind == RecordKind::Asset && name == "title") {
        return "LOWER(COALESCE(json_extract(payload, '$.title'), '')) ASC, updated_at DESC";
      }
      return name == "oldest" ? "COALESCE(json_extract(payload, '$.createdAt'), updated_at) ASC"
                              : "COALESCE(json_extract(payload, '$.createdAt'), updated_at) DESC";
    case RecordKind::ToolRun:
    case RecordKind::RoiHistory:
      return name == "oldest" ? "updated_at ASC" : "updated_at DESC";
  }
  return "updated_at DESC";
}

namespace {
// A LIKE pattern that matches `value` literally; a backslash is the escape character.
std::string like_literal(const std::string& value) {
  // Turns 50%_a into 50\%\_a. It works only together with the ESCAPE clause on the LIKE that uses
  // it.
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}
}  // namespace

// Conditions are collected first and joined at the end, and parameters are listed in the order of
// their question marks. Callers bind them from their first free index, so LIMIT and OFFSET must
// come after them. A filter that does not apply to the table's kind is ignored rather than
// refused.
WhereClause build_runtime_where_clause(const RecordTable& table, std::string_view time_expression,
                                       const RuntimeQueryOptions& options, std::optional<std::string_view> search_table,
                                       ToolFilterPlan tool_plan, SearchPlan match_plan) {
  std::vector<std::string> conditions;
  WhereClause out;
  // Each call must pass exactly as many parameters as the condition has question marks, or every
  // later binding shifts by one. The tool filter therefore passes its value twice.
  auto add = [&](std::string condition, std::vector<std::string> parameters) {
    conditions.push_back(std::move(condition));
    for (auto& parameter : parameters) out.parameters.push_back(std::move(parameter));
  };
  // "all" and "export" are recognised only as sent; a padded " all " filters on the text "all".
  auto unless_all = [](const std::optional<std::string>& option) -> std::optional<std::string> {
    if (option && *option == "all") return std::nullopt;
    return filter_value(option);
  };

  if (auto value = filter_value(options.created_after)) add(std::string(time_expression) + " >= ?", {*value});
  if (table.kind == RecordKind::Log) {
    if (auto value = unless_all(options.level)) add("json_extract(payload, '$.level') = ?", {*value});
    if (auto value = unless_all(options.category)) add("json_extract(payload, '$.category') = ?", {*value});
  }
  if (table.kind == RecordKind::Task) {
    if (auto value = unless_all(options.status)) add("json_extract(payload, '$.status') = ?", {*value});
  }
  if (table.kind == RecordKind::Asset) {
    // In the Scan form the unary plus keeps SQLite from using an index on these expressions, which
    // leaves the record-time order as the way to read the rows. The values compared are unchanged.
    if (auto value = unless_all(options.tool_id)) {
      add(tool_plan == ToolFilterPlan::Scan
              ? "(+json_extract(payload, '$.toolId') = ? OR +json_extract(payload, '$.metadata.toolId') = ?)"
              : "(json_extract(payload, '$.toolId') = ? OR json_extract(payload, '$.metadata.toolId') = ?)",
          {*value, *value});
    }
    // "export" selects by source or role, "all" adds nothing, and another value such as "video"
    // selects by type and leaves out rows whose source is export. COALESCE is needed there because
    // NULL != 'export' is NULL, which would drop the assets that have no source.
    if (auto value = filter_value(options.asset_category)) {
      if (*options.asset_category == "export") {
        add("(json_extract(payload, '$.source') = 'export' OR json_extract(payload, '$.assetRole') = 'export')", {});
      } else if (*options.asset_category != "all") {
        add("json_extract(payload, '$.type') = ?", {*value});
        add("COALESCE(json_extract(payload, '$.source'), '') != 'export'", {});
      }
    }
  }
  if (auto value = filter_value(options.query)) {
    if (search_table) {
      // Search rows sit on their record's rowid (see SearchRowSync). The unary plus keeps the matches a filter
      // on the record-time walk instead of a lookup per match followed by a sort of every match.
      add(std::string(match_plan == SearchPlan::Lookup ? "rowid" : "+rowid") + " IN (SELECT rowid FROM " +
              std::string(*search_table) + " WHERE content MATCH ?)",
          {fts_phrase(*value)});
    } else {
      // SQLite's LOWER() folds ASCII letters only; the text is folded the same way so that any other letters
      // (Cyrillic shop names, for one) still match themselves. What the user typed is searched as text: a
      // typed % or _ is escaped rather than taken as a wildcard.
      add(like_search_expression(table.kind) + " LIKE ? ESCAPE '\\'",
          {"%" + like_literal(text::ascii_lower(*value)) + "%"});
    }
  }
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    out.sql += i == 0 ? " WHERE " : " AND ";
    out.sql += conditions[i];
  }
  return out;
}

// Sorting every asset of a busy tool costs more than walking the record-time order until a page is full;
// for a tool with few assets it is the other way round. Its asset count (two index lookups) decides.
ToolFilterPlan tool_filter_plan(Connection& connection, const RecordTable& table, const RuntimeQueryOptions& options) {
  // With 999 matching assets the index lookup is kept; from 1000 on the page is read in time
  // order.
  constexpr std::int64_t kScanFrom = 1000;
  if (table.kind != RecordKind::Asset || !options.tool_id || *options.tool_id == "all") return ToolFilterPlan::Lookup;
  const auto value = filter_value(options.tool_id);
  if (!value) return ToolFilterPlan::Lookup;
  // The numbered ?1 stands in both places, so one bind is enough here, unlike the two plain
  // question marks in the WHERE clause.
  auto statement = connection.prepare(
      "SELECT COUNT(*) FROM generated_assets WHERE (json_extract(payload, '$.toolId') = ?1 OR "
      "json_extract(payload, '$.metadata.toolId') = ?1)");
  if (!statement) return ToolFilterPlan::Lookup;
  statement->bind(1, *value);
  auto row = statement->step();
  if (!row || !*row) return ToolFilterPlan::Lookup;
  return statement->column_int(0) >= kScanFrom ? ToolFilterPlan::Scan : ToolFilterPlan::Lookup;
}

SearchPlan search_plan(Connection& connection, const RecordTable& table, std::optional<std::string_view> search_table,
                       const RuntimeQueryOptions& options) {
  // The inner LIMIT stops the count at 1001 matches, which is enough to decide: 1000 gives Lookup,
  // and 1001 gives Scan however many more there are. The cost of planning thus stays bounded for a
  // very common term.
  constexpr std::int64_t kLookupUpTo = 1000;
  const auto value = filter_value(options.query);
  if (table.kind != RecordKind::Log || !search_table || !value) return SearchPlan::Scan;
  auto statement = connection.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM " + std::string(*search_table) +
                                      " WHERE content MATCH ?1 LIMIT " + std::to_string(kLookupUpTo + 1) + ")");
  if (!statement) return SearchPlan::Scan;
  statement->bind(1, fts_phrase(*value));
  auto row = statement->step();
  if (!row || !*row) return SearchPlan::Scan;
  return statement->column_int(0) <= kLookupUpTo ? SearchPlan::Lookup : SearchPlan::Scan;
}

std::uint32_t runtime_page_limit(const std::optional<std::uint32_t>& limit) {
  if (!limit) return 100;
  if (*limit == 0) return 1;
  return *limit > 500 ? 500 : *limit;
}

// Keeps one upsert statement and one search writer, both tied to the table of the previous call.
// Runs of rows for one table reuse them, while alternating between tables prepares the statement
// again at each switch. The table name is spliced into the SQL, so it has to be a known table.
Status PayloadWriter::save(std::string_view table, std::string_view id, const Json& payload) {
  const std::string text = to_json_text(payload);
  if (!upsert_ || table_ != table) {
    // Both are dropped before the new statement is prepared. If preparing fails, upsert_ stays
    // empty and the next save prepares again instead of using a statement for the old table.
    search_.reset();
    upsert_.reset();
    const std::string column = table == "app_logs" ? "created_at" : "updated_at";
    // DO UPDATE changes the existing row in place, so its rowid stays the same, which the search
    // row depends on. RETURNING gives that rowid for an insert and an update alike.
    auto prepared = connection_.prepare("INSERT INTO " + std::string(table) + " (id, payload, " + column +
                                        ") VALUES (?1, ?2, CURRENT_TIMESTAMP) ON CONFLICT(id) DO UPDATE SET payload = "
                                        "excluded.payload, " +
                                        column + " = CURRENT_TIMESTAMP RETURNING rowid");
    if (!prepared) return fail(prepared.error().describe("保存运行时记录"));
    upsert_.emplace(std::move(prepared).value());
    table_ = std::string(table);
  }
  (void)upsert_->reset();
  // SQLite refuses new bindings on a statement that is still part way through a run, hence the
  // reset before this reuse.
  upsert_->bind(1, id).bind(2, text);
  auto row = upsert_->step();
  if (!row) return fail(row.error().describe("保存运行时记录"));
  // The rowid is copied out before the statement runs on, because a column value can be read only
  // while its row is current.
  const std::int64_t rowid = *row ? upsert_->column_int(0) : 0;
  if (auto done = upsert_->run(); !done) return fail(done.error().describe("保存运行时记录"));
  if (!fts_table_for(table)) return {};
  if (!search_) search_.emplace(connection_, table);
  return search_->replace(rowid, id, payload);
}

// Prepares its statements anew at each call and opens no transaction of its own. For many rows,
// one PayloadWriter shared between them avoids the repeated preparation.
Status save_payload_row(Connection& connection, std::string_view table, std::string_view id, const Json& payload) {
  return PayloadWriter(connection).save(table, id, payload);
}

// Logs are ordered by kLogTime whatever time_column says; for other tables the column name goes
// into the SQL as it is. One unreadable payload fails the whole load, and the rows already read
// are dropped.
Result<std::vector<Json>> load_payload_rows(Connection& connection, std::string_view table,
                                            std::string_view time_column) {
  const std::string order = table == "app_logs" ? std::string(kLogTime) : std::string(time_column);
  auto statement = connection.prepare("SELECT payload FROM " + std::string(table) + " ORDER BY " + order + " DESC");
  if (!statement) return fail(statement.error().describe("读取运行时记录"));
  // The query has nothing to bind, so starting it ("查询运行时记录") cannot fail; every step reads a row, the
  // first one included (a payload the order expression cannot read fails there).
  std::vector<Json> rows;
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error().describe("读取运行时记录行"));
    if (!*row) break;
    Json value;
    try {
      value = json::parse_stored(statement->column_text(0));
    } catch (const std::exception& error) {
      return fail(std::string(error.what()));
    }
    rows.push_back(std::move(value));
  }
  return rows;
}

// The trimmed text only decides whether the id is usable. A caller that uses it as a key must trim
// it itself, as upsert_runtime_record does.
std::optional<std::string> usable_record_id(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto it = payload.find("id");
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  const std::string& id = it->get_ref<const std::string&>();
  if (text::trim(id).empty()) return std::nullopt;
  return id;
}

Status with_committed_writes(Connection& connection, const std::function<Status()>& body) {
  auto transaction = Transaction::begin(connection);
  if (!transaction) return fail(transaction.error().describe("保存运行时记录"));
  // The commit comes before the result is looked at, so a body that fails on its third row keeps
  // the first two. When both the body and the commit fail, the body's error is the one returned.
  Status result = body();
  auto committed = transaction->commit();
  if (!result) return result;
  if (!committed) return fail(committed.error().describe("保存运行时记录"));
  return {};
}

Status upsert_runtime_record(Store& store, std::string_view kind, const Json& payload) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto table = runtime_table_for_kind(kind);
  if (!table) return fail(table.error());
  auto id = usable_record_id(payload);
  // A payload id of " a1 " is stored under the key "a1", while the payload itself keeps its
  // spaces.
  if (!id) return fail(kRecordMissingId);
  // The record row and its search row land in one commit (one log write instead of one per statement).
  return with_committed_writes(*connection,
                               [&] { return save_payload_row(*connection, table->table, text::trim(*id), payload); });
}

// The id is compared as given, so it must be in the trimmed form used as the key. Deleting an id
// that does not exist succeeds and leaves the search table alone. RETURNING supplies the rowid,
// which could no longer be looked up once the row is gone and which the search row is found by.
Status delete_runtime_record(Store& store, std::string_view kind, std::string_view id) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto table = runtime_table_for_kind(kind);
  if (!table) return fail(table.error());
  auto statement = connection->prepare("DELETE FROM " + std::string(table->table) + " WHERE id = ?1 RETURNING rowid");
  if (!statement) return fail(statement.error().describe("删除运行时记录"));
  statement->bind(1, id);
  auto row = statement->step();
  if (!row) return fail(row.error().describe("删除运行时记录"));
  const bool deleted = *row;
  const std::int64_t rowid = deleted ? statement->column_int(0) : 0;
  if (auto done = statement->run(); !done) return fail(done.error().describe("删除运行时记录"));
  if (!deleted) return {};
  if (table->kind == RecordKind::Log) return delete_app_log_fts(*connection, rowid);
  return delete_runtime_record_fts(*connection, table->table, rowid);
}

Status clear_runtime_records(Store& store, std::string_view kind) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto table = runtime_table_for_kind(kind);
  if (!table) return fail(table.error());
  if (auto cleared = connection->exec("DELETE FROM " + std::string(table->table)); !cleared) {
    return fail(cleared.error().describe("清空运行时记录"));
  }
  if (table->kind == RecordKind::Log) return clear_app_log_fts(*connection);
  if (runtime_record_fts_available(*connection, table->table)) {
    if (auto cleared = connection->exec("DELETE FROM " + std::string(*fts_table_for(table->table))); !cleared) {
      return fail(cleared.error().describe("清空运行时全文索引"));
    }
  }
  return {};
}

namespace {

// Holds copies of the column texts, since SQLite's own buffers last only until the next step. The
// rowid breaks ties between equal times.
struct LogMatch {
  std::string time;
  std::int64_t rowid = 0;
  std::string payload;
};

// The newest page of a common search term, read from the search table in rowid order (newest rows first) instead
// of collecting every match and walking the record-time index. Log rows are written in time order, so the first
// matches by rowid are nearly always the newest by time; the page is only answered this way when that is proven:
// no row older by rowid than the last one read is newer than the page's last entry. Anything else (rows out of
// time order, non-text times, an error) leaves it to the general query, which answers the same page.
std::optional<std::string> newest_log_matches(Connection& connection, const RecordTable& table,
                                              std::string_view search_table, const RuntimeQueryOptions& options) {
  constexpr std::size_t kMaxRead = 4000;
  // The query is removed from the copy because the MATCH is written directly into the statement
  // below. The remaining filters follow it, so the phrase is bound first. Their SQL starts with "
  // WHERE ", seven characters, which substr(7) cuts off to continue with AND.
  RuntimeQueryOptions filters = options;
  filters.query.reset();
  const WhereClause where = build_runtime_where_clause(table, kLogTime, filters, std::nullopt);
  const std::string time = std::string(kLogTime);
  // CROSS JOIN makes SQLite read the search table as the outer loop, so rows arrive in falling
  // rowid order and reading can stop early. The typeof column is there because times are compared
  // as strings in C++, which agrees with SQLite's order only for text.
  auto matches = connection.prepare(
      "SELECT a.rowid, " + time + ", typeof(" + time + ") = 'text', a.payload FROM " + std::string(search_table) +
      " f CROSS JOIN app_logs a ON a.rowid = f.rowid WHERE f.content MATCH ?" +
      (where.sql.empty() ? std::string() : " AND " + where.sql.substr(7)) + " ORDER BY f.rowid DESC");
  if (!matches) return std::nullopt;
  int index = 1;
  // The trimmed query is dereferenced without a test, so this function needs options with a query
  // that is not blank.
  matches->bind(index++, fts_phrase(*filter_value(options.query)));
  for (const auto& parameter : where.parameters) matches->bind(index++, parameter);

  const std::size_t offset = options.offset.value_or(0);
  // The page's entries are known only once everything ahead of them is, so the offset counts as
  // rows to find: offset 200 and limit 100 need 300. Going no higher than half of kMaxRead leaves
  // room for at least one doubling.
  const std::size_t wanted = offset + runtime_page_limit(options.limit);
  if (wanted > kMaxRead / 2) return std::nullopt;
  auto newer = [](const LogMatch& a, const LogMatch& b) {
    return a.time != b.time ? a.time > b.time : a.rowid > b.rowid;
  };
  std::vector<LogMatch> read;
  std::size_t check_at = wanted;
  for (;;) {
    auto row = matches->step();
    if (!row) return std::nullopt;
    if (*row) {
      if (matches->column_int(2) == 0) return std::nullopt;
      read.push_back(
          {std::string(matches->column_view(1)), matches->column_int(0), std::string(matches->column_view(3))});
      if (read.size() < check_at) continue;
    }
    // The pointers are rebuilt at each check because push_back may have moved the elements of
    // `read`. Sorting pointers avoids moving the payload texts, and only the first `kept` places
    // need to be in order.
    std::vector<LogMatch*> order;
    order.reserve(read.size());
    for (auto& match : read) order.push_back(&match);
    const std::size_t kept = std::min(wanted, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](const LogMatch* a, const LogMatch* b) { return newer(*a, *b); });
    // Once the matches have run out there is nothing unread to compare with. This also covers an
    // empty result, so order[kept - 1] below is reached only with at least one entry; the page
    // limit is at least 1.
    bool proven = !*row || kept < wanted;
    if (!proven) {
      // Every match at or above the last rowid read is among `read`; an unread one could only enter the page by
      // being newer than its last entry.
      auto later = connection.prepare(
          "SELECT EXISTS (SELECT 1 FROM app_logs INDEXED BY idx_app_logs_created_order "
          "WHERE " +
          time + " > ?1 AND rowid < ?2)");
      // INDEXED BY makes the prepare fail when that index cannot be used, instead of scanning the
      // table. The general query then answers.
      if (!later) return std::nullopt;
      // The strict comparison is enough: an unread row has a smaller rowid, so with an equal time
      // it sorts after the page's last entry. If that entry is at 10:05 and the lowest rowid read
      // is 60, row 59 at 10:06 refutes the page but row 59 at 10:05 does not. The test covers all
      // logs, not just matches, so it may refuse a correct page but does not accept a wrong one.
      later->bind(1, order[kept - 1]->time).bind(2, read.back().rowid);
      auto found = later->step();
      if (!found || !*found) return std::nullopt;
      proven = later->column_int(0) == 0;
    }
    if (proven) {
      std::string rows = "[";
      // An offset at or beyond the matches found leaves the loop unentered and gives an empty
      // array.
      for (std::size_t i = offset; i < kept; ++i) {
        if (rows.size() > 1) rows += ',';
        try {
          json::append_stored(rows, order[i]->payload);
        } catch (const std::exception&) {
          return std::nullopt;
        }
      }
      return rows + ']';
    }
    // Starting from 300 the checks come at 300, 600, 1200 and 2400 rows; the next would be 4800,
    // above kMaxRead, so the general query takes over.
    check_at *= 2;
    if (check_at > kMaxRead) return std::nullopt;
  }
}

}  // namespace

Result<std::string> query_runtime_records_text(Store& store, const RuntimeQueryOptions& options) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto table = runtime_table_for_kind(options.kind);
  if (!table) return fail(table.error());
  // Without a search table the WHERE clause falls back to LIKE for the query text. The same value
  // goes to the planner and to the clause, which keeps the chosen plan and the SQL in agreement.
  const auto search_table = searchable_fts_table(*connection, table->table, options.query);
  const SearchPlan plan = search_plan(*connection, *table, search_table, options);
  const WhereClause where = build_runtime_where_clause(*table, runtime_time_expression(*table), options, search_table,
                                                       tool_filter_plan(*connection, *table, options), plan);
  std::string order(runtime_order_clause(*table, options.sort));
  // The shortcut reads newest first, so it applies to descending logs only, and only when the term
  // has too many matches for Lookup. An empty answer from it is not an error; the code simply goes
  // on to the general query.
  if (table->kind == RecordKind::Log && search_table && plan == SearchPlan::Scan && order.ends_with(" DESC")) {
    if (auto page = newest_log_matches(*connection, *table, *search_table, options)) return std::move(*page);
  }
  // The walk of the record-time index meets equal times in rowid order (in the walk's direction); the sort of
  // the looked-up matches is told to do the same, so that both plans answer the same page.
  if (plan == SearchPlan::Lookup) order += order.ends_with(" ASC") ? ", rowid ASC" : ", rowid DESC";
  auto statement = connection->prepare("SELECT payload FROM " + std::string(table->table) + where.sql + " ORDER BY " +
                                       order + " LIMIT ? OFFSET ?");
  if (!statement) return fail(statement.error().describe("分页读取运行时记录"));
  int index = 1;
  // The filters take the first indexes, then the limit, then the offset: with two filter
  // parameters the limit is number 3 and the offset number 4.
  for (const auto& parameter : where.parameters) statement->bind(index++, parameter);
  statement->bind(index++, static_cast<std::int64_t>(runtime_page_limit(options.limit)));
  statement->bind(index, static_cast<std::int64_t>(options.offset.value_or(0)));
  std::string rows = "[";
  for (;;) {
    auto row = statement->step();
    if (!row) return fail(row.error().describe("读取运行时记录行"));
    if (!*row) break;
    if (rows.size() > 1) rows += ',';
    try {
      json::append_stored(rows, statement->column_view(0));
    } catch (const std::exception& error) {
      return fail(std::string(error.what()));
    }
  }
  rows += ']';
  return rows;
}

// Parses the finished page text again, so a caller that only needs to send the JSON on saves work
// by using query_runtime_records_text.
Result<Json> query_runtime_records(Store& store, const RuntimeQueryOptions& options) {
  auto text = query_runtime_records_text(store, options);
  if (!text) return fail(text.error());
  return Json::parse(*text);
}

// Counts every match of the filters, ignoring limit, offset and sort, so it gives the total behind
// a page made with the same options. No order has to be walked, so the tool filter keeps its
// lookup form.
Result<std::int64_t> count_runtime_records(Store& store, const RuntimeQueryOptions& options) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto table = runtime_table_for_kind(options.kind);
  if (!table) return fail(table.error());
  const auto search_table = searchable_fts_table(*connection, table->table, options.query);
  const WhereClause where =
      build_runtime_where_clause(*table, runtime_time_expression(*table), options, search_table, ToolFilterPlan::Lookup,
                                 search_plan(*connection, *table, search_table, options));
  auto statement = connection->prepare("SELECT COUNT(*) FROM " + std::string(table->table) + where.sql);
  if (!statement) return fail(statement.error().describe("统计运行时记录"));
  int index = 1;
  for (const auto& parameter : where.parameters) statement->bind(index++, parameter);
  auto row = statement->step();
  if (!row) return fail(row.error().describe("统计运行时记录"));
  return *row ? statement->column_int(0) : 0;
}

}  // namespace merx::store
