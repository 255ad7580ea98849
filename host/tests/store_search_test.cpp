/*
 * Exercises text search over stored logs, tasks and assets against a real SQLite database in a
 * temporary home. Tests write records through bridge commands or direct store calls, then damage,
 * drop or merge the full-text tables with raw SQL or store functions, and check that queries still
 * give the right ids. The database file is the shared state: the command helpers, the raw SQL
 * helpers and the directly opened connections all work on it. For ordering, a plain indexed SQL
 * query serves as the reference that both search plans, Lookup and Scan, must agree with.
 */
#include "bridge/dispatcher.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace merx {
namespace {
using testing::ids_of;
using testing::sql_column;
using testing::sql_exec;
using testing::TempHome;
using Ids = std::vector<std::string>;

// A failed reply is recorded with EXPECT because ASSERT macros cannot be used in a function that
// returns a value. The message carries the command and the reply text, since the failure is
// reported here and not at the caller.
Json call(TempHome& env, const char* command, const Json& args = Json::object()) {
  bridge::Dispatcher dispatcher(env.store());
  const auto reply = dispatcher.call(command, args);
  EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
  return Json::parse(reply.json);
}

// No limit or sort is passed, so the ids come as the command's default page in its default order.
Ids search(TempHome& env, const char* kind, const char* text) {
  return ids_of(call(env, "query_runtime_records", {{"options", {{"kind", kind}, {"query", text}}}}));
}

// The ids of every log the options match, in the order of the walk of the record-time index.
Ids walked_ids(store::Connection& connection, const store::RecordTable& table, const Json& json) {
  const auto options = *store::RuntimeQueryOptions::from_json(json);
  const auto where = store::build_runtime_where_clause(table, store::runtime_time_expression(table), options,
                                                       std::string_view("app_logs_fts"));
  // The statement has no LIMIT or OFFSET, so it yields the complete match list. Callers cut their
  // expected page out of that list themselves.
  auto statement = connection.prepare("SELECT json_extract(payload, '$.id') FROM app_logs" + where.sql + " ORDER BY " +
                                      std::string(store::runtime_order_clause(table, options.sort)));
  EXPECT_TRUE(statement.ok());
  int index = 1;
  // SQLite numbers parameters from 1, and the values must be bound in the order the where clause
  // lists them.
  for (const auto& parameter : where.parameters) statement->bind(index++, parameter);
  Ids ids;
  while (*statement->step()) ids.push_back(statement->column_text(0));
  return ids;
}

TEST(StoreSearch, RowFormOfEachKind) {
  // Covers the ways a field can drop out: the blank detail, the null taskId, the array in
  // requestId and the boolean leave nothing behind, not even an extra space. The message is
  // trimmed, the number becomes text, and metadata is kept as compact JSON with b still before a.
  // The id is not part of the text either.
  const Json log = {{"id", "l1"},
                    {"level", "error"},
                    {"message", "  上传失败  "},
                    {"detail", "   "},
                    {"taskId", nullptr},
                    {"statusCode", 502},
                    {"requestId", Json::array({"r"})},
                    {"recoverable", true},
                    {"metadata", {{"b", 1}, {"a", "x"}}}};
  EXPECT_EQ(store::search_content("app_logs", log), R"(error 上传失败 502 {"b":1,"a":"x"})");
  // Which fields count depends on the table: progress is a number like statusCode above but is
  // left out here, while the array in outputAssetIds is kept as JSON.
  const Json task = {{"toolName", "套图"},
                     {"progress", 40},
                     {"status", "failed"},
                     {"outputAssetIds", {"a1", "a2"}},
                     {"metadata", {{"runId", "r1"}}}};
  EXPECT_EQ(store::search_content("task_records", task), R"(套图 failed ["a1","a2"] {"runId":"r1"})");
  // An empty string and a null at the end leave no trailing space.
  const Json asset = {{"title", "主图 01"}, {"toolId", "main-image"}, {"source", ""}, {"metadata", nullptr}};
  EXPECT_EQ(store::search_content("generated_assets", asset), "主图 01 main-image");
}

TEST(StoreSearch, DiagnosticsOfAnEmptyDatabase) {
  TempHome env;
  EXPECT_EQ(
      call(env, "rebuild_log_fts").dump(),
      R"({"available":true,"ready":true,"tokenizer":"trigram","indexedRows":0,"logRows":0,"fallbackReason":null})");
}

TEST(StoreSearch, LogSearchTableDroppedThenRebuilt) {
  TempHome env;
  call(env, "append_runtime_logs",
       {{"entries",
         {{{"id", "l1"}, {"level", "error"}, {"message", "网关错误"}, {"statusCode", 500}},
          {{"id", "l2"}, {"level", "info"}, {"message", "完成"}}}}});
  // No message contains 500, so this match can come only from the statusCode held in the full-text
  // row. That makes the query a probe for which search path is in use.
  EXPECT_EQ(search(env, "log", "500"), Ids{"l1"});

  // An incomplete table is reported and searches fall back to LIKE (which does not see statusCode).
  sql_exec(env.database_path(), "DELETE FROM app_logs_fts WHERE id = 'l2'");
  {
    auto connection = env.store().open();
    ASSERT_TRUE(connection.ok());
    // One indexed row against two logs makes the table available but not ready. The reply is
    // compared as text, so the order of its keys is fixed here too.
    EXPECT_EQ(store::get_log_fts_diagnostics(*connection).to_json().dump(),
              R"({"available":true,"ready":false,"tokenizer":"trigram","indexedRows":1,"logRows":2,)"
              R"("fallbackReason":"日志全文索引未完整，已回退结构化字段搜索"})");
  }
  // The full-text row of l1 still holds 500, so an empty answer proves that the incomplete table
  // is not consulted at all.
  EXPECT_EQ(search(env, "log", "500"), Ids{});
  EXPECT_EQ(search(env, "log", "网关错"), Ids{"l1"});

  sql_exec(env.database_path(), "DROP TABLE app_logs_fts");
  {
    auto connection = env.store().open();
    ASSERT_TRUE(connection.ok());
    const auto diagnostics = store::get_log_fts_diagnostics(*connection);
    EXPECT_FALSE(diagnostics.available);
    EXPECT_FALSE(diagnostics.ready);
    EXPECT_EQ(diagnostics.indexed_rows, 0);
    // The log count comes from app_logs itself, so it stays at 2 when the search table is gone.
    EXPECT_EQ(diagnostics.log_rows, 2);
    EXPECT_EQ(diagnostics.fallback_reason, std::optional<std::string>("app_logs_fts 不可用，已回退结构化字段搜索"));
  }
  // Writes and deletes go on without the table.
  call(env, "append_runtime_logs", {{"entries", {{{"id", "l3"}, {"message", "之后写入"}}}}});
  call(env, "delete_runtime_record", {{"kind", "log"}, {"id", "l2"}});
  EXPECT_EQ(search(env, "log", "之后写"), Ids{"l3"});

  // The rebuild has to create the dropped table again and fill it from app_logs. Of l1, l2 and l3,
  // l2 was deleted meanwhile, which leaves two rows on both sides.
  const Json rebuilt = call(env, "rebuild_log_fts");
  EXPECT_EQ(
      rebuilt.dump(),
      R"({"available":true,"ready":true,"tokenizer":"trigram","indexedRows":2,"logRows":2,"fallbackReason":null})");
  // Finding the status code again shows that searches have gone back to the full-text table.
  EXPECT_EQ(search(env, "log", "500"), Ids{"l1"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs_fts ORDER BY id"), (Ids{"l1", "l3"}));
}

TEST(StoreSearch, RecordsWrittenWithoutTheSearchTableAreFoundAfterTheNextStart) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  sql_exec(env.database_path(), "DROP TABLE task_records_fts");
  // The upserts must succeed although there is no search table to receive their text.
  ASSERT_TRUE(
      store::upsert_runtime_record(env.store(), "task", {{"id", "t1"}, {"productName", "Ozonshop 夏季连衣裙"}}).ok());
  ASSERT_TRUE(store::upsert_runtime_record(env.store(), "task", {{"id", "t2"}, {"productName", "冬季外套"}}).ok());
  EXPECT_EQ(search(env, "task", "夏季连"), Ids{"t1"});  // LIKE while the table is missing

  env.restart_store();  // the next process start
  ASSERT_TRUE(env.store().initialize().ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM task_records_fts ORDER BY id"), (Ids{"t1", "t2"}));
  EXPECT_EQ(search(env, "task", "夏季连"), Ids{"t1"});
  // Two characters are too short for a trigram match, so this query needs another way to its
  // answer even with the table restored.
  EXPECT_EQ(search(env, "task", "外套"), Ids{"t2"});
}

TEST(StoreSearch, IncompleteOrStrayTaskSearchRowsAreRefilledAtStart) {
  TempHome env;
  ASSERT_TRUE(store::upsert_runtime_record(env.store(), "asset", {{"id", "a1"}, {"title", "第一张"}}).ok());
  ASSERT_TRUE(store::upsert_runtime_record(env.store(), "asset", {{"id", "a2"}, {"title", "第二张"}}).ok());
  // A search row left on another record's place (as after a database was copied around by other tools).
  sql_exec(env.database_path(),
           "DELETE FROM generated_assets_fts; INSERT INTO generated_assets_fts (rowid, id, content) VALUES "
           "(1, 'a2', '第二张'), (2, 'a1', '第一张')");
  env.restart_store();
  ASSERT_TRUE(env.store().initialize().ok());
  // Joining on rowid and comparing ids returns a record only if its search row sits in its own
  // place. The swapped rows inserted above would give an empty result here, although their count
  // was right.
  EXPECT_EQ(sql_column(env.database_path(),
                       "SELECT f.id FROM generated_assets_fts f JOIN generated_assets r ON r.rowid = f.rowid "
                       "WHERE r.id = f.id ORDER BY f.id"),
            (Ids{"a1", "a2"}));
  EXPECT_EQ(search(env, "asset", "第一张"), Ids{"a1"});
}

TEST(StoreSearch, MigrationsAndOrderIndexes) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  // The list is exact from version 4 on, so adding or renaming a migration means changing this
  // expectation.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT version || ':' || name FROM schema_migrations WHERE version >= 4"),
            (Ids{"4:app_logs_fts_trigram", "5:task_asset_records_fts_trigram", "6:runtime_query_order_indexes"}));
  // The default page order reads an index instead of sorting the table.
  const auto plan = sql_column(env.database_path(),
                               "EXPLAIN QUERY PLAN SELECT payload FROM app_logs WHERE json_extract(payload, '$.level') "
                               "= 'error' ORDER BY COALESCE(json_extract(payload, '$.createdAt'), created_at) DESC "
                               "LIMIT 30");
  std::string text;
  for (const auto& line : plan) text += line + "\n";
  // SQLite reports a separate sort step as a temporary b-tree in the query plan. It can use an
  // index on an expression only when the query spells the same expression, so the ORDER BY above
  // has to stay in step with the index.
  EXPECT_EQ(text.find("TEMP B-TREE"), std::string::npos) << text;
}

// Each write leaves a small index segment of its own; the segments show as rows of the index's b-tree table.
void write_logs_one_by_one(TempHome& env, int count) {
  for (int i = 0; i < count; ++i) {
    // Starting at 100 keeps the ids equally long. The id is repeated in the message because the id
    // field is not part of the searchable text.
    const std::string id = "log_" + std::to_string(100 + i);
    // One command per log is deliberate: a single batch would not leave the many small segments
    // that the merge tests need.
    call(
        env, "append_runtime_logs",
        {{"entries", {{{"id", id}, {"category", i % 2 == 0 ? "storage" : "network"}, {"message", "第" + id + "条"}}}}});
  }
}

std::int64_t index_rows(const TempHome& env) {
  return std::stoll(sql_column(env.database_path(), "SELECT COUNT(*) FROM app_logs_fts_idx").at(0));
}

TEST(StoreSearch, MergingIndexSegmentsKeepsEveryMatch) {
  TempHome env;
  write_logs_one_by_one(env, 40);
  const Ids storage = search(env, "log", "storage");
  // Even values of i get the category storage, so 40 logs give 20 matches.
  ASSERT_EQ(storage.size(), 20u);
  const std::int64_t before = index_rows(env);
  auto connection = env.store().open();
  ASSERT_TRUE(connection.ok());
  int steps = 0;
  for (;; ++steps) {
    auto step = store::merge_search_segments(*connection, "app_logs_fts", 4);
    ASSERT_TRUE(step.ok()) << step.error();
    // A step answers true while it found work and false once nothing is left, so the caller drives
    // the merge to its end.
    if (!*step) break;
    // The cap turns a merge that never reports its end into a failure instead of a hanging test.
    ASSERT_LT(steps, 1000) << "the merge never finishes";
  }
  // Without this check, a merge that answers false at once would leave the loop unnoticed.
  EXPECT_GT(steps, 0);
  EXPECT_LT(index_rows(env), before);
  // The vectors are compared whole, so the merge may change neither the matches nor their order.
  EXPECT_EQ(search(env, "log", "storage"), storage);
  EXPECT_EQ(search(env, "log", "log_117"), Ids{"log_117"});
  // Merged: another step finds nothing to do.
  auto again = store::merge_search_segments(*connection, "app_logs_fts", 4);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again);
}

TEST(StoreSearch, IdleMergerMergesOnceCommandsPause) {
  TempHome env;
  write_logs_one_by_one(env, 40);
  const std::int64_t before = index_rows(env);
  const Ids storage = search(env, "log", "storage");
  // Declared after env, so it is destroyed first, while the store it was given still exists.
  store::IdleSearchMerger merger(env.store(), std::chrono::milliseconds(50));
  // Not a speed check: the merger runs on its own thread, so wait (generously) for its work to show.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The polls read the database by its path and send no command, so waiting does not itself count
  // as command activity. The loop ends at the first drop in rows; if none comes, the check after
  // it fails.
  while (index_rows(env) >= before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(index_rows(env), before);
  EXPECT_EQ(search(env, "log", "storage"), storage);
}

TEST(StoreSearch, FewMatchesAreLookedUpAndComeInTheWalksOrder) {
  TempHome env;
  Json entries = Json::array();
  // Logs 1 to 4 share one time, 5 and 6 are later, even numbers are errors, and l3 alone lacks the
  // searched text. The matches are therefore l1, l2, l4, l5 and l6.
  for (int i = 1; i <= 6; ++i) {
    // Equal times: the order among them is the one the walk of the record-time index gives.
    entries.push_back(
        {{"id", "l" + std::to_string(i)},
         {"createdAt", i <= 4 ? "2024-05-01T00:00:00.000Z" : "2024-05-0" + std::to_string(i) + "T00:00:00.000Z"},
         {"level", i % 2 == 0 ? "error" : "info"},
         {"message", i == 3 ? "别的内容" : "上传网关超时"}});
  }
  call(env, "append_runtime_logs", {{"entries", entries}});
  auto connection = env.store().open();
  ASSERT_TRUE(connection.ok());
  const auto table = *store::runtime_table_for_kind("log");
  // The same page read with the walk (as for many matches), for comparison.
  auto walked = [&](const Json& options) { return walked_ids(*connection, table, options); };
  // Newest first gives l6, l5, l4, l2, l1, with equal times in reverse order of writing, and the
  // oldest sort is its exact mirror. Limit 2 with offset 2 cuts l4, l2 out of the first list.
  const struct {
    Json options;
    Ids expected;
  } cases[] = {
      {{{"kind", "log"}, {"query", "网关超时"}}, {"l6", "l5", "l4", "l2", "l1"}},
      {{{"kind", "log"}, {"query", "网关超时"}, {"sort", "oldest"}}, {"l1", "l2", "l4", "l5", "l6"}},
      {{{"kind", "log"}, {"query", "网关超时"}, {"level", "error"}}, {"l6", "l4", "l2"}},
      {{{"kind", "log"}, {"query", "网关超时"}, {"limit", 2}, {"offset", 2}}, {"l4", "l2"}},
  };
  for (const auto& c : cases) {
    const auto options = *store::RuntimeQueryOptions::from_json(c.options);
    // Five matches count as few although they are most of the six rows.
    EXPECT_EQ(store::search_plan(*connection, table, std::string_view("app_logs_fts"), options),
              store::SearchPlan::Lookup);
    EXPECT_EQ(ids_of(call(env, "query_runtime_records", {{"options", c.options}})), c.expected) << c.options.dump();
    Json all = c.options;
    all.erase("limit");
    all.erase("offset");
    const Ids walk = walked(all);
    // With a limit the expected ids are just one page, so they cannot equal the full walk.
    if (!c.options.contains("limit")) {
      EXPECT_EQ(walk, c.expected) << c.options.dump();
    }
    // The count disregards limit and offset: the paged case returns two ids but counts 5.
    EXPECT_EQ(call(env, "count_runtime_records", {{"options", c.options}}), Json(walk.size())) << c.options.dump();
  }
}

TEST(StoreSearch, ManyMatchesComeInTheWalksOrderWhateverOrderTheyWereWritten) {
  TempHome env;
  Json entries = Json::array();
  char time[32];
  // Three quarters of the rows match, 1125 of 1500, and 375 of those are errors. Row 4 is among
  // the newest but carries the other text, so l4 is missing between l5 and l3 in the last check.
  for (int i = 1; i <= 1500; ++i) {
    // Mostly written in time order; the first rows carry the newest times, the last ones (an import of old logs)
    // the oldest, and a run in the middle shares one time.
    const int second = i <= 5 ? 90000 + i : i > 1400 ? i - 1400 : (i >= 700 && i <= 720) ? 7000 : 1000 + i;
    // For i = 1, second is 90001, which gives 2024-05-02T01:00:01. The shared time 7000 becomes
    // 01:56:40 on the first day, later than the 00:40:00 that row 1400 gets, so the middle run
    // comes right after the first five rows.
    std::snprintf(time, sizeof time, "2024-05-%02dT%02d:%02d:%02d.000Z", 1 + second / 86400, second / 3600 % 24,
                  second / 60 % 60, second % 60);
    entries.push_back({{"id", "l" + std::to_string(i)},
                       {"createdAt", time},
                       {"level", i % 3 == 0 ? "error" : "info"},
                       {"message", i % 4 == 0 ? "别的内容" : "上传网关超时"}});
  }
  call(env, "append_runtime_logs", {{"entries", entries}});
  auto connection = env.store().open();
  ASSERT_TRUE(connection.ok());
  const auto table = *store::runtime_table_for_kind("log");
  auto walked = [&](const Json& options) { return walked_ids(*connection, table, options); };
  const Json cases[] = {
      {{"kind", "log"}, {"query", "网关超时"}, {"limit", 30}},
      {{"kind", "log"}, {"query", "网关超时"}, {"level", "error"}, {"limit", 30}},
      {{"kind", "log"}, {"query", "网关超时"}, {"limit", 40}, {"offset", 400}},
      {{"kind", "log"}, {"query", "网关超时"}, {"limit", 100}, {"offset", 1050}},
      {{"kind", "log"}, {"query", "网关超时"}, {"limit", 30}, {"sort", "oldest"}},
  };
  for (const auto& options : cases) {
    // Even the error filter leaves 375 matches, so each of these pages is expected to use the
    // scan.
    EXPECT_EQ(store::search_plan(*connection, table, std::string_view("app_logs_fts"),
                                 *store::RuntimeQueryOptions::from_json(options)),
              store::SearchPlan::Scan);
    Json all = options;
    all.erase("limit");
    all.erase("offset");
    const Ids walk = walked(all);
    const std::size_t offset = options.value("offset", 0);
    // The last page may be short: offset 1050 plus limit 100 is 1150, cut to the 1125 matches,
    // which leaves 75 ids.
    const std::size_t end = std::min(walk.size(), offset + options.value("limit", 0));
    // Both iterators are clamped to the size of the walk, so an offset beyond the end would give
    // an empty page.
    const Ids expected(walk.begin() + static_cast<std::ptrdiff_t>(std::min(offset, walk.size())),
                       walk.begin() + static_cast<std::ptrdiff_t>(end));
    EXPECT_EQ(ids_of(call(env, "query_runtime_records", {{"options", options}})), expected) << options.dump();
  }
  // The newest matches are the first rows written, and the middle run of equal times keeps the walk's order.
  EXPECT_EQ(
      ids_of(call(env, "query_runtime_records", {{"options", {{"kind", "log"}, {"query", "网关超时"}, {"limit", 4}}}})),
      (Ids{"l5", "l3", "l2", "l1"}));
}

}  // namespace
}  // namespace merx
