/*
 * Keeps a trigram full-text table beside each of the log, task and asset tables, decides when a
 * query can use it and merges its index a step at a time. A search row carries its record's rowid,
 * and replacing, deleting and checking rows all rest on that link. The indexed text is built in
 * two ways from the same key lists: in SQL when a whole table is refilled, in C++ when one record
 * is written. Tables must be created before anything fills them; where one is absent, row updates,
 * deletes and rebuilds succeed without doing anything. Readiness compares row counts, so a table
 * with too few rows is not offered to a query.
 */
#include "store/search.hpp"

#include "core/text.hpp"
#include "store/runtime_db.hpp"

#include <array>

namespace merx::store {
namespace {

// "metadata" is left out on purpose: log rows are built without containers, so both forms append
// it separately at the end. Changing a key list affects only text built afterwards; the in-step
// check compares rowids and ids, not content, so rows already indexed keep their old text until a
// refill.
constexpr std::array<std::string_view, 12> kLogSearchKeys = {"level",      "category",   "event",     "scope",
                                                             "message",    "detail",     "source",    "taskId",
                                                             "providerId", "platformId", "requestId", "statusCode"};
constexpr std::array<std::string_view, 14> kTaskSearchKeys = {
    "toolName",     "inputSummary", "productName",       "modelName",      "providerId", "platformId",     "status",
    "errorSummary", "filePath",     "providerRequestId", "providerTaskId", "requestId",  "outputAssetIds", "metadata"};
constexpr std::array<std::string_view, 18> kAssetSearchKeys = {
    "title",          "productName", "toolName",  "toolId",  "modelName", "providerId", "platformId",
    "type",           "source",      "assetRole", "prompt",  "filePath",  "remoteUrl",  "providerRequestId",
    "providerTaskId", "requestId",   "taskId",    "metadata"};

// The id is stored but not matched, so a query cannot hit it, yet search_rows_in_step can still
// compare it with the record's id.
constexpr const char* kCreateLogFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS app_logs_fts USING fts5(id UNINDEXED, content, tokenize='trigram');";
constexpr const char* kCreateRecordFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS task_records_fts USING fts5(id UNINDEXED, content, tokenize='trigram');\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS generated_assets_fts USING fts5(id UNINDEXED, content, "
    "tokenize='trigram');";

// The key is spliced into the SQL text, so it must be a plain field name such as those in the
// constant lists. COALESCE matters because || with a NULL operand gives NULL: one missing field
// would otherwise wipe out the content of the whole row.
std::string table_term(std::string_view key) {
  return "COALESCE(json_extract(payload, '$." + std::string(key) + "'), '')";
}

template <std::size_t N>
std::string joined_terms(const std::array<std::string_view, N>& keys) {
  std::string sql;
  for (std::string_view key : keys) {
    // The separator goes between terms only, so two keys give A || ' ' || B. A missing field still
    // leaves its space behind here, while the row form skips the field together with its
    // separator.
    if (!sql.empty()) sql += " || ' ' || ";
    sql += key == "statusCode" ? "COALESCE(CAST(json_extract(payload, '$.statusCode') AS TEXT), '')" : table_term(key);
  }
  return sql;
}

// The table form: the same fields as the row form, joined in SQL for a whole-table refill.
std::string table_form(std::string_view table) {
  if (table == "app_logs") return joined_terms(kLogSearchKeys) + " || ' ' || " + table_term("metadata");
  if (table == "task_records") return joined_terms(kTaskSearchKeys);
  // Every other name falls through to the asset keys, so a new record table needs its own branch
  // here and in search_content.
  return joined_terms(kAssetSearchKeys);
}

void append_piece(std::string& content, const std::string& piece) {
  if (!content.empty()) content += ' ';
  content += piece;
}

// A non-blank string trimmed, a number or boolean as JSON text; containers only when `containers` is set.
void append_value(std::string& content, const Json& value, bool containers) {
  // Null and blank strings add nothing, not even a separator: " ok " is indexed as "ok" and "  "
  // is skipped.
  if (value.is_string()) {
    std::string trimmed = text::trim(value.get_ref<const std::string&>());
    if (!trimmed.empty()) append_piece(content, trimmed);
  } else if (value.is_number() || value.is_boolean()) {
    append_piece(content, to_json_text(value));
  } else if (containers && (value.is_object() || value.is_array())) {
    append_piece(content, to_json_text(value));
  }
}

// Walks the keys in list order, not in payload order, so the fields join in the same order as in
// the table form. A payload that is not an object gives empty text; SearchRowSync::replace still
// inserts that row, which keeps the search table's row count level with the records.
template <std::size_t N>
std::string row_form(const Json& payload, const std::array<std::string_view, N>& keys, bool containers) {
  std::string content;
  if (!payload.is_object()) return content;
  for (std::string_view key : keys) {
    const auto it = payload.find(std::string(key));
    if (it != payload.end()) append_value(content, *it, containers);
  }
  return content;
}

// A failed lookup reads as "no such table", so callers go on without the index instead of failing
// their own command.
bool table_exists(Connection& connection, std::string_view name) {
  auto statement = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 LIMIT 1");
  if (!statement) return false;
  statement->bind(1, name);
  auto row = statement->step();
  return row.ok() && *row;
}

// Only the rowid can be bound; a table name cannot be an SQL parameter, so callers put it into the
// text themselves.
Status run_with_id(Connection& connection, const std::string& sql, std::int64_t rowid, const char* context) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error().describe(context));
  statement->bind(1, rowid);
  if (auto done = statement->run(); !done) return fail(done.error().describe(context));
  return {};
}

Status exec_in_context(Connection& connection, const std::string& sql, const char* context) {
  if (auto done = connection.exec(sql); !done) return fail(done.error().describe(context));
  return {};
}

// Empties a search table and refills it from its record table; each search row takes its record's rowid.
Status refill(Connection& connection, std::string_view table, std::string_view search_table, const char* clear_context,
              const char* fill_context) {
  // The old rows must go first: the fill inserts under the records' own rowids and would clash
  // with rows still holding them.
  if (auto cleared = exec_in_context(connection, "DELETE FROM " + std::string(search_table), clear_context); !cleared) {
    return cleared;
  }
  return exec_in_context(connection,
                         "INSERT INTO " + std::string(search_table) + " (rowid, id, content) SELECT rowid, id, " +
                             table_form(table) + " FROM " + std::string(table),
                         fill_context);
}

// Rows of a search table. Counting the table itself reads every indexed text; its size table holds one small
// row per document, so it answers the same count without that.
std::optional<std::int64_t> count_search_sizes(Connection& connection, std::string_view search_table) {
  // "_docsize" is the companion table FTS5 keeps under the search table's name. No value means it
  // could not be read, and callers then count the search table itself.
  const std::string sizes_table = std::string(search_table) + "_docsize";
  if (auto remembered = connection.remembered_count(sizes_table)) return remembered;
  auto sizes = connection.prepare("SELECT COUNT(*) FROM " + sizes_table);
  if (!sizes) return std::nullopt;
  auto row = sizes->step();
  if (!row || !*row) return std::nullopt;
  const std::int64_t count = sizes->column_int(0);
  connection.remember_count(sizes_table, count);
  return count;
}

// A count that fails both ways becomes 0, so a table with records is then treated as not ready.
std::int64_t count_search_rows(Connection& connection, std::string_view search_table) {
  if (auto sizes = count_search_sizes(connection, search_table)) return *sizes;
  auto counted = count_rows(connection, search_table);
  return counted ? *counted : 0;
}

// Search rows share their record's rowid. A table whose newest search rows no longer sit on their records'
// rowids (a row that failed to leave with its record, a database copied around by other tools) is refilled.
bool search_rows_in_step(Connection& connection, std::string_view table, std::string_view search_table) {
  // Looks at the 64 highest rowids only, which bounds the cost however large the table is. Both
  // rowid and id must match because SQLite can give a freed rowid to another record: a search row
  // (7, "a") beside record (7, "b") counts as out of step. Records that have no search row are not
  // seen here; the count comparisons find those.
  auto statement = connection.prepare("SELECT COUNT(*) FROM (SELECT rowid, id FROM " + std::string(search_table) +
                                      " ORDER BY rowid DESC LIMIT 64) f WHERE NOT EXISTS (SELECT 1 FROM " +
                                      std::string(table) + " r WHERE r.rowid = f.rowid AND r.id = f.id)");
  if (!statement) return false;
  auto row = statement->step();
  // A check that could not run counts as out of step, which leads the initialisers to refill.
  return row.ok() && *row && statement->column_int(0) == 0;
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx: "日志" is six
// bytes but counts as 2.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

Json LogFtsDiagnostics::to_json() const {
  Json out = Json::object();
  out["available"] = available;
  out["ready"] = ready;
  out["tokenizer"] = kSearchTokenizer;
  out["indexedRows"] = indexed_rows;
  out["logRows"] = log_rows;
  // Written as null when there is no reason, so the report has the same keys in every state.
  out["fallbackReason"] = fallback_reason ? Json(*fallback_reason) : Json(nullptr);
  return out;
}

// Creation comes first, so version 4 is recorded only where FTS5 and its trigram tokenizer exist.
// Recording ignores a row already there, which lets this run again on an existing database.
Status initialize_app_logs_fts(Connection& connection) {
  if (auto created = exec_in_context(connection, kCreateLogFts, "初始化日志全文索引"); !created) return created;
  if (auto recorded = record_migration(connection, kMigrations[3]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  if (!search_rows_in_step(connection, "app_logs", "app_logs_fts")) return rebuild_app_logs_fts(connection);
  return {};
}

Status initialize_runtime_records_fts(Connection& connection) {
  if (auto created = exec_in_context(connection, kCreateRecordFts, "初始化任务与画廊全文索引"); !created) {
    return created;
  }
  if (auto recorded = record_migration(connection, kMigrations[4]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  for (std::string_view table : {std::string_view("task_records"), std::string_view("generated_assets")}) {
    // Both checks are needed. With 10 records, 8 search rows fail the count, while 11 pass it and
    // are left to the rowid comparison to judge. Only the table that fails is refilled.
    if (runtime_record_fts_ready(connection, table) && search_rows_in_step(connection, table, *fts_table_for(table))) {
      continue;
    }
    if (auto rebuilt = rebuild_runtime_record_fts(connection, table); !rebuilt) return rebuilt;
  }
  return {};
}

// Callers here dereference the result without a test, but only for names already known to be one
// of these three. A new caller with an arbitrary name has to check it.
std::optional<std::string_view> fts_table_for(std::string_view table) {
  if (table == "app_logs") return std::string_view("app_logs_fts");
  if (table == "task_records") return std::string_view("task_records_fts");
  if (table == "generated_assets") return std::string_view("generated_assets_fts");
  return std::nullopt;
}

bool app_logs_fts_available(Connection& connection) { return table_exists(connection, "app_logs_fts"); }

bool runtime_record_fts_available(Connection& connection, std::string_view table) {
  // Logs are refused as well, so the record functions built on this check do nothing for
  // "app_logs". The check also limits which names get spliced into SQL.
  if (table != "task_records" && table != "generated_assets") return false;
  return table_exists(connection, *fts_table_for(table));
}

bool runtime_record_fts_ready(Connection& connection, std::string_view table) {
  if (!runtime_record_fts_available(connection, table)) return false;
  auto records = count_rows(connection, table);
  // Equal counts are enough, and surplus search rows do not make the table unready.
  return (records ? *records : 0) <= count_search_rows(connection, *fts_table_for(table));
}

std::optional<std::string_view> searchable_fts_table(Connection& connection, std::string_view table,
                                                     const std::optional<std::string>& query) {
  // A trigram index cannot match fewer than three characters, so shorter queries get no table.
  // Characters are counted after trimming, not bytes: " ab " and "日志" both count 2 and stop here,
  // "abc" goes on.
  if (!query || scalar_count(text::trim(*query)) <= 2) return std::nullopt;
  if (table == "task_records" || table == "generated_assets") {
    if (runtime_record_fts_ready(connection, table)) return fts_table_for(table);
    return std::nullopt;
  }
  if (table == "app_logs") {
    const LogFtsDiagnostics diagnostics = get_log_fts_diagnostics(connection);
    if (diagnostics.available && diagnostics.ready) return fts_table_for(table);
  }
  return std::nullopt;
}

std::string search_content(std::string_view table, const Json& payload) {
  if (table == "app_logs") {
    std::string content = row_form(payload, kLogSearchKeys, false);
    if (payload.is_object()) {
      const auto it = payload.find("metadata");
      // Metadata goes in as JSON text whatever its type, and last, as in the table form; null adds
      // nothing.
      if (it != payload.end() && !it->is_null()) append_piece(content, to_json_text(*it));
    }
    return content;
  }
  if (table == "task_records") return row_form(payload, kTaskSearchKeys, true);
  return row_form(payload, kAssetSearchKeys, true);
}

// Availability is looked up once here, so writing many records through one object does not repeat
// the query. Without a search table the name stays unset and replace succeeds without writing.
SearchRowSync::SearchRowSync(Connection& connection, std::string_view table) : connection_(connection), table_(table) {
  const bool available =
      table == "app_logs" ? app_logs_fts_available(connection) : runtime_record_fts_available(connection, table);
  if (available) search_table_ = std::string(*fts_table_for(table));
}

// Deletes, then inserts under the same rowid. The delete may match nothing, so new and changed
// records take the same path. Each statement is prepared on first use and kept for later rows. The
// rowid passed in must be the record's own, or the in-step check will find the row misplaced.
Status SearchRowSync::replace(std::int64_t rowid, std::string_view id, const Json& payload) {
  if (!search_table_) return {};
  const bool logs = table_ == "app_logs";
  const char* delete_context = logs ? "更新日志全文索引" : "更新运行时全文索引";
  const char* insert_context = logs ? "同步日志全文索引" : "同步运行时全文索引";
  if (!delete_) {
    auto prepared = connection_.prepare("DELETE FROM " + *search_table_ + " WHERE rowid = ?1");
    if (!prepared) return fail(prepared.error().describe(delete_context));
    delete_.emplace(std::move(prepared).value());
  }
  (void)delete_->reset();
  // The reset has to come before this: SQLite refuses new bindings on a statement that was stepped
  // and not yet reset.
  delete_->bind(1, rowid);
  if (auto done = delete_->run(); !done) return fail(done.error().describe(delete_context));
  if (!insert_) {
    auto prepared = connection_.prepare("INSERT INTO " + *search_table_ + " (rowid, id, content) VALUES (?1, ?2, ?3)");
    if (!prepared) return fail(prepared.error().describe(insert_context));
    insert_.emplace(std::move(prepared).value());
  }
  (void)insert_->reset();
  insert_->bind(1, rowid).bind(2, id).bind(3, search_content(table_, payload));
  if (auto done = insert_->run(); !done) return fail(done.error().describe(insert_context));
  return {};
}

Status delete_app_log_fts(Connection& connection, std::int64_t rowid) {
  if (!app_logs_fts_available(connection)) return {};
  // Deleting by rowid is a direct lookup; the id column is unindexed, so matching on it would scan
  // the whole search table.
  return run_with_id(connection, "DELETE FROM app_logs_fts WHERE rowid = ?1", rowid, "删除日志全文索引");
}

Status delete_runtime_record_fts(Connection& connection, std::string_view table, std::int64_t rowid) {
  if (!runtime_record_fts_available(connection, table)) return {};
  return run_with_id(connection, "DELETE FROM " + std::string(*fts_table_for(table)) + " WHERE rowid = ?1", rowid,
                     "删除运行时全文索引");
}

Status clear_app_log_fts(Connection& connection) {
  if (!app_logs_fts_available(connection)) return {};
  return exec_in_context(connection, "DELETE FROM app_logs_fts", "清空日志全文索引");
}

Status rebuild_app_logs_fts(Connection& connection) {
  // Refills an existing table and never creates one, which is why rebuild_log_fts initialises
  // first.
  if (!app_logs_fts_available(connection)) return {};
  return refill(connection, "app_logs", "app_logs_fts", "清空日志全文索引", "重建日志全文索引");
}

Status rebuild_runtime_record_fts(Connection& connection, std::string_view table) {
  if (!runtime_record_fts_available(connection, table)) return {};
  return refill(connection, table, *fts_table_for(table), "清空运行时全文索引", "重建运行时全文索引");
}

// Each early return leaves a reason and does not reach the line that sets available, so a table
// that exists but cannot be counted is reported as unavailable too.
LogFtsDiagnostics get_log_fts_diagnostics(Connection& connection) {
  LogFtsDiagnostics diagnostics;
  auto logs = count_rows(connection, "app_logs");
  diagnostics.log_rows = logs ? *logs : 0;
  if (!app_logs_fts_available(connection)) {
    diagnostics.fallback_reason = kLogFtsUnavailableReason;
    return diagnostics;
  }
  std::optional<std::int64_t> indexed = count_search_sizes(connection, "app_logs_fts");
  // The fallback keeps the error text of a failing count for the report, which count_search_rows
  // would turn into 0.
  if (!indexed) {
    auto statement = connection.prepare("SELECT COUNT(*) FROM app_logs_fts");
    if (!statement) {
      diagnostics.fallback_reason = statement.error().describe("读取日志全文索引状态");
      return diagnostics;
    }
    auto row = statement->step();
    if (!row) {
      diagnostics.fallback_reason = row.error().describe("读取日志全文索引状态");
      return diagnostics;
    }
    indexed = *row ? statement->column_int(0) : 0;
  }
  diagnostics.available = true;
  diagnostics.indexed_rows = *indexed;
  // With 120 logs, 118 indexed rows are not ready and give the incomplete reason; 120 or more are
  // ready.
  diagnostics.ready = diagnostics.indexed_rows >= diagnostics.log_rows;
  if (!diagnostics.ready) diagnostics.fallback_reason = kLogFtsIncompleteReason;
  return diagnostics;
}

// The table name goes into the SQL as it stands, so pass only fixed names. Only a successful count
// is remembered, so a failure is tried again at the next call.
Result<std::int64_t> count_rows(Connection& connection, std::string_view table) {
  if (auto remembered = connection.remembered_count(table)) return *remembered;
  auto statement = connection.prepare("SELECT COUNT(*) FROM " + std::string(table));
  if (!statement) return fail(statement.error().describe("统计运行时记录"));
  auto row = statement->step();
  if (!row) return fail(row.error().describe("统计运行时记录"));
  const std::int64_t count = *row ? statement->column_int(0) : 0;
  connection.remember_count(table, count);
  return count;
}

// True means work was done and another call may find more; IdleSearchMerger repeats the call until
// it gets false or an error, checking between steps whether a command has arrived.
Result<bool> merge_search_segments(Connection& connection, std::string_view search_table, int pages) {
  const std::string table(search_table);
  // Merge a level as soon as it holds two segments (the table's default waits for four). Segments are only merged
  // with others of their size, so a small new one never makes the whole index be written again, as a full
  // optimise (or a merge across levels) would.
  bool set = false;
  {
    // FTS5 stores this setting in the database, so it is read first and written only when it is
    // not already 2; repeated steps then cost no extra write.
    auto setting = connection.prepare("SELECT v FROM " + table + "_config WHERE k = 'usermerge'");
    if (!setting) return fail(setting.error().describe("合并全文索引"));
    auto row = setting->step();
    if (!row) return fail(row.error().describe("合并全文索引"));
    set = *row && setting->column_int(0) == 2;
  }
  if (!set) {
    // Inserting into the column named after the table is how FTS5 takes commands; no document is
    // added.
    if (auto done = connection.exec("INSERT INTO " + table + " (" + table + ", rank) VALUES ('usermerge', 2)"); !done) {
      return fail(done.error().describe("合并全文索引"));
    }
  }
  // Must be read after the setting is written, or that write would be counted as merge work. From
  // 100 before, a total of 101 afterwards means finished and 102 means something was merged.
  const std::int64_t before = sqlite3_total_changes64(connection.handle());
  auto statement = connection.prepare("INSERT INTO " + table + " (" + table + ", rank) VALUES ('merge', ?1)");
  if (!statement) return fail(statement.error().describe("合并全文索引"));
  statement->bind(1, static_cast<std::int64_t>(pages));
  if (auto done = statement->run(); !done) return fail(done.error().describe("合并全文索引"));
  // The search table reports merge work as at least two changes; fewer means there was nothing left to merge.
  return sqlite3_total_changes64(connection.handle()) - before >= 2;
}

Result<LogFtsDiagnostics> rebuild_log_fts(Store& store) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  // Opening a store ignores a failure to set up the search tables; doing it again here hands that
  // error to the caller.
  if (auto created = initialize_app_logs_fts(*connection); !created) return fail(created.error());
  // Runs even when the check just passed, since that check covers only the newest search rows and
  // not their text.
  if (auto rebuilt = rebuild_app_logs_fts(*connection); !rebuilt) return fail(rebuilt.error());
  return get_log_fts_diagnostics(*connection);
}

}  // namespace merx::store
