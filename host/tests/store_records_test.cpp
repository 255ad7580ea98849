/*
 * Checks the record store: writing, deleting, clearing, paging, filtering, sorting and searching
 * by kind, first through the store functions and then through the dispatcher. A shared fixture
 * fills one temporary database with small records whose fields differ just enough for a wrong
 * filter or order to change the ids answered. Searches take one of two paths, a LIKE scan or a
 * trigram search table, and the letter case of Cyrillic words shows which one ran. Other tests
 * write rows with raw SQL to reach states the store itself would not produce, such as a payload
 * that is not JSON or a missing search row.
 */
#include "bridge/dispatcher.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merx {
namespace {
using testing::ids_of;
using testing::sql_column;
using testing::sql_exec;
using testing::TempHome;
using Ids = std::vector<std::string>;

// A failed ASSERT leaves just this helper, not the calling test, so the test goes on and its later
// checks may fail as well.
void upsert(TempHome& env, const char* kind, const Json& payload) {
  auto done = store::upsert_runtime_record(env.store(), kind, payload);
  ASSERT_TRUE(done.ok()) << done.error();
}

// Four tasks, five assets and four logs whose orders and filters are told apart by the cases below.
class StoreRecordsQuery : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, on a database that starts empty, so a test may change
  // rows without disturbing the others.
  void SetUp() override {
    // The capital and small Cyrillic letters matter: a search for the word in capitals finds this
    // record through the search table but not through LIKE.
    upsert(env, "task",
           {{"id", "t1"},
            {"createdAt", "2024-01-01T00:00:00.000Z"},
            {"status", "failed"},
            {"progress", 20},
            {"toolName", "Озон магазин"}});
    // The text mixes ASCII and Chinese so that one record serves the two-character LIKE search and
    // the three-character Chinese one.
    upsert(env, "task",
           {{"id", "t2"},
            {"createdAt", "2024-01-02T00:00:00.000Z"},
            {"status", "running"},
            {"progress", 80},
            {"productName", "abc 商品"}});
    // Has no progress, which must sort like the 0 of t4. The quotes in the summary test that a
    // search phrase is escaped.
    upsert(env, "task",
           {{"id", "t3"},
            {"createdAt", "2024-01-03T00:00:00.000Z"},
            {"status", "failed"},
            {"errorSummary", "provider said \"hi\" twice"}});
    upsert(env, "task",
           {{"id", "t4"}, {"createdAt", "2024-01-04T00:00:00.000Z"}, {"status", "queued"}, {"progress", 0}});
    // Ties of the progress sort fall back to the row's last write.
    sql_exec(env.database_path(),
             "UPDATE task_records SET updated_at = '2024-02-03 00:00:00' WHERE id = 't3';"
             "UPDATE task_records SET updated_at = '2024-02-04 00:00:00' WHERE id = 't4';");

    // Beta begins with a capital while alpha in a2 does not. A plain byte order would put Beta
    // first, so the title sort has to fold case to answer a2 before a1.
    upsert(env, "asset",
           {{"id", "a1"},
            {"createdAt", "2024-01-01T00:00:00.000Z"},
            {"toolId", "roi"},
            {"type", "image"},
            {"source", "generated"},
            {"title", "Beta"}});
    // Names its tool inside metadata alone, so the toolId filter has to look in both places to
    // answer a2 and a1.
    upsert(env, "asset",
           {{"id", "a2"},
            {"createdAt", "2024-01-02T00:00:00.000Z"},
            {"metadata", {{"toolId", "roi"}}},
            {"type", "image"},
            {"title", "alpha"}});
    // An export by its source. The next asset is an export by its role, and the export category
    // must find both, whatever their type.
    upsert(env, "asset",
           {{"id", "a3"},
            {"createdAt", "2024-01-03T00:00:00.000Z"},
            {"toolId", "main-image"},
            {"type", "image"},
            {"source", "export"},
            {"title", "Gamma"}});
    upsert(env, "asset",
           {{"id", "a4"},
            {"createdAt", "2024-01-04T00:00:00.000Z"},
            {"toolId", "main-image"},
            {"type", "video"},
            {"assetRole", "export"},
            {"title", "delta"}});
    // Carries the literal text "all" as tool and type. Without it, a padded " all " that filters
    // on the text could not be told from a filter that matches nothing.
    upsert(env, "asset",
           {{"id", "a5"},
            {"createdAt", "2024-01-05T00:00:00.000Z"},
            {"toolId", "all"},
            {"type", "all"},
            {"title", "Epsilon"}});

    // The code 500 appears in no text field. Finding the entry by "500" therefore proves that the
    // search table holds the status code, and missing it by "50" proves that LIKE does not look
    // there.
    upsert(env, "log",
           {{"id", "l1"},
            {"createdAt", "2024-01-01T00:00:00.000Z"},
            {"level", "error"},
            {"category", "provider"},
            {"message", "Озон отказ"},
            {"statusCode", 500}});
    upsert(env, "log",
           {{"id", "l2"},
            {"createdAt", "2024-01-02T00:00:00.000Z"},
            {"level", "info"},
            {"category", "ui"},
            {"message", "ABC clicked"}});
    // Holds a real percent sign. If a typed "%" acted as a wildcard, the search would answer the
    // other logs too.
    upsert(env, "log",
           {{"id", "l3"},
            {"createdAt", "2024-01-03T00:00:00.000Z"},
            {"level", "warning"},
            {"category", "provider"},
            {"message", "slow 50% of the time"}});
    // Without createdAt a log sorts by its row time (now), after every 2024 entry.
    upsert(env, "log", {{"id", "l4"}, {"level", "debug"}, {"category", "storage"}});
  }

  // Built anew with the fixture object for each test, so each one has its own home and database.
  TempHome env;
};

// The options stay raw JSON so that parsing them is part of the case. The expected ids are in
// answer order, not sorted.
struct QueryCase {
  const char* name;
  Json options;
  Ids expected;
};

// A filter is off when its text is exactly "all" or is blank. Other text is trimmed and then
// compared, so " failed " finds t3 and t1, while " all " becomes the value "all" and finds no
// task. The check for "all" thus has to come before the trimming.
TEST_F(StoreRecordsQuery, PagesFiltersSortsAndSearches) {
  // For the progress order, t2 has 80 and t1 has 20. Then t4 and t3 tie at 0, and t4 comes first
  // because its row was set to the later write, 4 February against 3 February. The search for
  // "provider" with level warning finds l3 through its category, as its message lacks the word.
  const QueryCase cases[] = {
      {"task newest by default", {{"kind", "task"}}, {"t4", "t3", "t2", "t1"}},
      {"task oldest", {{"kind", "task"}, {"sort", "oldest"}}, {"t1", "t2", "t3", "t4"}},
      {"sort names are case-sensitive", {{"kind", "task"}, {"sort", "Oldest"}}, {"t4", "t3", "t2", "t1"}},
      {"progress: missing counts 0, ties by row write",
       {{"kind", "task"}, {"sort", "progress"}},
       {"t2", "t1", "t4", "t3"}},
      {"limit 0 answers one", {{"kind", "task"}, {"limit", 0}}, {"t4"}},
      {"limit and offset", {{"kind", "task"}, {"limit", 2}, {"offset", 1}}, {"t3", "t2"}},
      {"status", {{"kind", "task"}, {"status", "failed"}}, {"t3", "t1"}},
      {"status padded", {{"kind", "task"}, {"status", " failed "}}, {"t3", "t1"}},
      {"status all", {{"kind", "task"}, {"status", "all"}}, {"t4", "t3", "t2", "t1"}},
      {"status blank", {{"kind", "task"}, {"status", "   "}}, {"t4", "t3", "t2", "t1"}},
      {"status padded all filters on the text", {{"kind", "task"}, {"status", " all "}}, {}},
      {"filters of other kinds are ignored",
       {{"kind", "task"}, {"level", "error"}, {"toolId", "roi"}},
       {"t4", "t3", "t2", "t1"}},
      {"createdAfter", {{"kind", "task"}, {"createdAfter", " 2024-01-03 "}}, {"t4", "t3"}},
      {"createdAfter blank", {{"kind", "task"}, {"createdAfter", ""}}, {"t4", "t3", "t2", "t1"}},
      {"toolId matches metadata.toolId", {{"kind", "asset"}, {"toolId", "roi"}}, {"a2", "a1"}},
      {"toolId all", {{"kind", "asset"}, {"toolId", "all"}}, {"a5", "a4", "a3", "a2", "a1"}},
      {"toolId padded all filters on the text", {{"kind", "asset"}, {"toolId", " all "}}, {"a5"}},
      {"assetCategory export: source or role", {{"kind", "asset"}, {"assetCategory", "export"}}, {"a4", "a3"}},
      {"assetCategory type excludes exports", {{"kind", "asset"}, {"assetCategory", "image"}}, {"a2", "a1"}},
      {"assetCategory all", {{"kind", "asset"}, {"assetCategory", "all"}}, {"a5", "a4", "a3", "a2", "a1"}},
      {"assetCategory padded all is a type", {{"kind", "asset"}, {"assetCategory", " all "}}, {"a5"}},
      {"asset title sort, letter case folded", {{"kind", "asset"}, {"sort", "title"}}, {"a2", "a1", "a4", "a5", "a3"}},
      {"progress sort is for tasks only", {{"kind", "asset"}, {"sort", "progress"}}, {"a5", "a4", "a3", "a2", "a1"}},
      {"log level", {{"kind", "log"}, {"level", "error"}}, {"l1"}},
      {"log category", {{"kind", "log"}, {"category", "provider"}}, {"l3", "l1"}},
      {"log oldest, row time when createdAt is missing",
       {{"kind", "log"}, {"sort", "oldest"}},
       {"l1", "l2", "l3", "l4"}},
      // Searches: two characters always use LIKE; three or more use the complete search table.
      {"two characters: LIKE, ASCII case folded", {{"kind", "task"}, {"query", "AB"}}, {"t2"}},
      {"two Cyrillic characters match themselves", {{"kind", "task"}, {"query", "Оз"}}, {"t1"}},
      // LOWER() and LIKE fold ASCII letters only; the trigram table folds every letter, which shows it was used.
      {"LIKE keeps Cyrillic letter case", {{"kind", "task"}, {"query", "ОЗ"}}, {}},
      {"three characters: the task search table", {{"kind", "task"}, {"query", "ОЗОН"}}, {"t1"}},
      {"search text is trimmed before its characters are counted", {{"kind", "task"}, {"query", "  Оз  "}}, {"t1"}},
      {"Cyrillic through the search table", {{"kind", "log"}, {"query", "Озон"}}, {"l1"}},
      {"statusCode only in the search table", {{"kind", "log"}, {"query", "500"}}, {"l1"}},
      {"two digits: LIKE, statusCode not searched", {{"kind", "log"}, {"query", "50"}}, {"l3"}},
      {"a typed percent sign is text, not a wildcard", {{"kind", "log"}, {"query", "%"}}, {"l3"}},
      {"a typed underscore is text, not a wildcard", {{"kind", "log"}, {"query", "_"}}, {}},
      {"percent sign inside a short term", {{"kind", "log"}, {"query", "0%"}}, {"l3"}},
      {"a backslash is text", {{"kind", "log"}, {"query", "\\"}}, {}},
      {"quoted phrase", {{"kind", "task"}, {"query", "said \"hi\""}}, {"t3"}},
      {"Chinese three characters", {{"kind", "task"}, {"query", "abc 商"}}, {"t2"}},
      {"search with a filter", {{"kind", "log"}, {"query", "provider"}, {"level", "warning"}}, {"l3"}},
  };
  for (const auto& c : cases) {
    auto options = store::RuntimeQueryOptions::from_json(c.options);
    ASSERT_TRUE(options.ok()) << c.name << ": " << options.error();
    auto rows = store::query_runtime_records(env.store(), *options);
    ASSERT_TRUE(rows.ok()) << c.name << ": " << rows.error();
    // Compares the lists as they come, so a right set in a wrong order fails too.
    EXPECT_EQ(ids_of(*rows), c.expected) << c.name;
    // Counted with the same options, so a filter or search that page and count treat differently
    // shows up here.
    auto count = store::count_runtime_records(env.store(), *options);
    ASSERT_TRUE(count.ok()) << c.name << ": " << count.error();
    // The count ignores paging. With limit 2 and offset 1 the page has two ids while the count is
    // 4, so such cases are left out.
    if (!c.options.contains("limit") && !c.options.contains("offset")) {
      EXPECT_EQ(*count, static_cast<std::int64_t>(c.expected.size())) << c.name;
    }
  }
}

// With limit 1 and offset 3 the page would hold a single task, yet the count stays 4.
TEST_F(StoreRecordsQuery, CountIgnoresPagingAndLimitsAreClamped) {
  auto count = store::count_runtime_records(
      env.store(),
      *store::RuntimeQueryOptions::from_json({{"kind", "task"}, {"limit", 1}, {"offset", 3}, {"sort", "oldest"}}));
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*count, 4);
  // A missing limit means 100, and a given one is brought into the range 1 to 500 instead of being
  // refused.
  EXPECT_EQ(store::runtime_page_limit(std::nullopt), 100u);
  EXPECT_EQ(store::runtime_page_limit(0u), 1u);
  EXPECT_EQ(store::runtime_page_limit(500u), 500u);
  EXPECT_EQ(store::runtime_page_limit(1000u), 500u);

  // Makes 501 runs, r1 to r501, one more than the largest page. With 500 rows or fewer, a limit of
  // 1000 would give the same answer with or without the upper bound.
  sql_exec(env.database_path(),
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
           "INSERT INTO tool_runs (id, payload) SELECT 'r' || i, json_object('id', 'r' || i) FROM n");
  // In the last case the offset skips 498 of the 501 rows, so 3 remain although the page could
  // hold 500.
  const struct {
    Json options;
    std::size_t rows;
  } pages[] = {{{{"kind", "toolRun"}}, 100u},
               {{{"kind", "toolRun"}, {"limit", 0}}, 1u},
               {{{"kind", "toolRun"}, {"limit", 500}}, 500u},
               {{{"kind", "toolRun"}, {"limit", 1000}}, 500u},
               {{{"kind", "toolRun"}, {"limit", 1000}, {"offset", 498}}, 3u}};
  for (const auto& page : pages) {
    auto rows = store::query_runtime_records(env.store(), *store::RuntimeQueryOptions::from_json(page.options));
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(rows->size(), page.rows) << page.options.dump();
  }
}

// One missing search row must switch the whole search to LIKE. Using the incomplete table would
// silently lose t2, and a slower complete answer is preferred to that.
TEST_F(StoreRecordsQuery, IncompleteTaskSearchTableFallsBackToLike) {
  sql_exec(env.database_path(), "DELETE FROM task_records_fts WHERE id = 't2'");
  // Uses EXPECT because ASSERT needs a function that returns nothing. A failed search answers the
  // marker "<error>", since an empty list would look like the expected result of the first search
  // below.
  auto search = [this](const char* text) {
    auto rows = store::query_runtime_records(
        env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "task"}, {"query", text}}));
    EXPECT_TRUE(rows.ok()) << rows.error();
    return rows.ok() ? ids_of(*rows) : Ids{"<error>"};
  };
  EXPECT_EQ(search("ОЗОН"), Ids{});  // LIKE: the letter case of the record differs
  EXPECT_EQ(search("Озон"), Ids{"t1"});
  EXPECT_EQ(search("abc 商"), Ids{"t2"});  // the record without a search row is still found
}

TEST(StoreRecords, UnreadableRowsFailWithTheRowContext) {
  TempHome env;
  // Creates the tables first, so that the raw INSERT has somewhere to write.
  ASSERT_TRUE(env.store().initialize().ok());
  // tool_runs has no index over its payload, so a row that is not JSON can be stored there.
  sql_exec(env.database_path(), "INSERT INTO tool_runs (id, payload) VALUES ('r1', 'not json')");
  // The search text forces SQLite to evaluate JSON expressions over the payload, and so the error
  // comes from SQLite while it steps through the rows.
  const auto searched = *store::RuntimeQueryOptions::from_json({{"kind", "toolRun"}, {"query", "ab"}});
  auto like = store::query_runtime_records(env.store(), searched);
  ASSERT_FALSE(like.ok());
  EXPECT_NE(like.error().find(": 读取运行时记录行失败：malformed JSON"), std::string::npos) << like.error();
  // The count fails on the same row but with its own wording, which tells the two operations apart
  // in a message.
  auto count = store::count_runtime_records(env.store(), searched);
  ASSERT_FALSE(count.ok());
  EXPECT_NE(count.error().find(": 统计运行时记录失败：malformed JSON"), std::string::npos) << count.error();
  // Read without a JSON expression, the payload reaches the decoder, whose text is answered unchanged.
  auto plain = store::query_runtime_records(env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "toolRun"}}));
  ASSERT_FALSE(plain.ok());
  // Searching backwards from position 0 tests for a prefix: the decoder's text has to stand at the
  // very start, with no row context before it.
  EXPECT_EQ(plain.error().rfind("[json.exception.parse_error", 0), 0u) << plain.error();

  // load_payload_rows: a row the order expression cannot read fails on the first step, which reads a row.
  sql_exec(env.database_path(),
           "CREATE TABLE raw_rows (id TEXT PRIMARY KEY, raw TEXT, updated_at TEXT);"
           "INSERT INTO raw_rows VALUES ('a', '{}', '2024-01-01'), ('b', 'not json', '2024-01-02');"
           "CREATE VIEW unreadable_rows AS SELECT id, json(raw) AS payload, updated_at FROM raw_rows;");
  auto connection = env.store().open();
  ASSERT_TRUE(connection.ok());
  // Row a is valid, yet the load as a whole fails. A shortened list would hide that a record could
  // not be read.
  auto rows = store::load_payload_rows(*connection, "unreadable_rows", "updated_at");
  ASSERT_FALSE(rows.ok());
  EXPECT_NE(rows.error().find(": 读取运行时记录行失败：malformed JSON"), std::string::npos) << rows.error();
}

// The status and the query both contain quotes and SQL words. Each has to arrive as a bound
// parameter, leaving the statement text independent of what was typed.
TEST_F(StoreRecordsQuery, SearchTextReachesTheDatabaseOnlyAsParameters) {
  const auto table = *store::runtime_table_for_kind("task");
  auto options = *store::RuntimeQueryOptions::from_json(
      {{"kind", "task"}, {"query", " a\"b' OR 1=1 -- "}, {"status", "x'); DROP TABLE task_records; --"}});
  // Given a search table name, the clause matches against that table; given nullopt, it falls back
  // to LIKE. The caller makes the choice, so both forms can be built from the same options.
  const auto with_table =
      store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, "task_records_fts");
  // Parameters follow the order of the conditions, status before search. The query is trimmed, its
  // inner quote is doubled and the whole is put in quotes, so that the search table reads it as
  // one phrase and not as operators such as OR.
  EXPECT_EQ(with_table.parameters, (Ids{"x'); DROP TABLE task_records; --", "\"a\"\"b' OR 1=1 --\""}));
  // Looks for a word of the status value in the statement, where it would appear if the value were
  // pasted in.
  EXPECT_EQ(with_table.sql.find("DROP"), std::string::npos);
  const auto with_like =
      store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, std::nullopt);
  // For LIKE the text is trimmed, its ASCII letters are made small and it is wrapped in percent
  // signs. No quote is doubled here, since quoting belongs to the search table's syntax.
  EXPECT_EQ(with_like.parameters.back(), "%a\"b' or 1=1 --%");
  // Only ASCII letters are folded, as SQLite's LOWER() folds the column.
  options.query = "ОЗОН Shop";
  EXPECT_EQ(store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, std::nullopt)
                .parameters.back(),
            "%ОЗОН shop%");

  // Runs the same status value against the database. All four tasks must still be there
  // afterwards.
  auto rows = store::query_runtime_records(env.store(), options);
  ASSERT_TRUE(rows.ok()) << rows.error();
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"), Ids{"4"});
}

// The row key is the trimmed id, while the payload keeps the id as it was sent. Delete compares
// its argument with the key unchanged, so a caller has to pass the trimmed form.
TEST(StoreRecords, UpsertTrimsTheIdWhileDeleteTakesItAsSent) {
  TempHome env;
  upsert(env, "task", {{"id", " t1 "}, {"toolName", "电商套图"}});
  // Joins key and payload id with a bar so that the blanks show: "t1| t1 " is a trimmed key beside
  // an untouched payload.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id || '|' || json_extract(payload, '$.id') FROM task_records"),
            Ids{"t1| t1 "});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM task_records_fts"), Ids{"t1"});

  // No row has the key " t1 ", and deleting nothing still counts as success. The row count is what
  // shows that t1 was left alone.
  ASSERT_TRUE(store::delete_runtime_record(env.store(), "task", " t1 ").ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"), Ids{"1"});
  ASSERT_TRUE(store::delete_runtime_record(env.store(), "task", "t1").ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"), Ids{"0"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records_fts"), Ids{"0"});

  // A rewrite keeps one search row with the new text.
  upsert(env, "log", {{"id", "l1"}, {"message", "first words"}});
  // Writing an id again must replace the search text. A second search row, or the old words left
  // behind, would change the single value read below.
  upsert(env, "log", {{"id", "l1"}, {"message", "second words"}});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT content FROM app_logs_fts"), Ids{"second words"});
}

TEST(StoreRecords, RejectsMissingIdsAndUnknownKinds) {
  TempHome env;
  // A blank, a missing and a numeric id share one message; a number is not converted to text.
  for (const Json& payload : {Json{{"id", "   "}}, Json{{"title", "x"}}, Json{{"id", 7}}}) {
    auto done = store::upsert_runtime_record(env.store(), "task", payload);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), "运行时记录缺少 id。");
  }
  // Kinds are matched exactly: "Task" with a capital and the empty string are as unknown as
  // "settings".
  EXPECT_EQ(store::upsert_runtime_record(env.store(), "settings", {{"id", "x"}}).error(), "未知运行时记录类型。");
  EXPECT_EQ(store::delete_runtime_record(env.store(), "Task", "x").error(), "未知运行时记录类型。");
  EXPECT_EQ(store::clear_runtime_records(env.store(), "").error(), "未知运行时记录类型。");
  // Options with an unknown kind parse without error. The refusal comes from the query itself, and
  // likewise from the count below.
  EXPECT_EQ(
      store::query_runtime_records(env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "settings"}})).error(),
      "未知运行时记录类型。");
  EXPECT_EQ(
      store::count_runtime_records(env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "settings"}})).error(),
      "未知运行时记录类型。");
}

// The task is there to show that clearing one kind leaves the others alone.
TEST(StoreRecords, ClearEmptiesTheKindAndItsSearchTable) {
  TempHome env;
  upsert(env, "asset", {{"id", "a1"}, {"title", "one"}});
  upsert(env, "asset", {{"id", "a2"}, {"title", "two"}});
  upsert(env, "task", {{"id", "t1"}});
  ASSERT_TRUE(store::clear_runtime_records(env.store(), "asset").ok());
  // Three counts in one text: no assets, no asset search rows, one task.
  EXPECT_EQ(sql_column(env.database_path(),
                       "SELECT (SELECT COUNT(*) FROM generated_assets) || ',' || "
                       "(SELECT COUNT(*) FROM generated_assets_fts) || ',' || (SELECT COUNT(*) FROM task_records)"),
            Ids{"0,0,1"});
}

// Wrong types and missing fields fail before a record is touched, and the message names the
// command along with the argument or the reason.
TEST(StoreRecords, BridgeRejectsBadOptionsNamingTheArgument) {
  TempHome env;
  bridge::Dispatcher dispatcher(env.store());
  // The two bad limits are -1 and 4294967296, which is 2 to the power of 32 and one more than an
  // unsigned 32-bit number holds. They are errors, while a limit of 1000 is merely reduced to 500.
  const struct {
    const char* command;
    Json args;
    const char* fragment;
  } cases[] = {
      {"query_runtime_records", {{"options", {{"kind", "task"}, {"limit", -1}}}}, "`limit`"},
      {"query_runtime_records", {{"options", {{"kind", "task"}, {"limit", 4294967296LL}}}}, "`limit`"},
      {"count_runtime_records", {{"options", {{"limit", 3}}}}, "`kind`"},
      {"query_runtime_records", {{"options", {{"kind", "task"}, {"status", 3}}}}, "`status`"},
      {"upsert_runtime_record", {{"kind", "task"}, {"payload", "t1"}}, "invalid type"},
      {"save_state", {{"state", {{"tasks", Json::array()}}}}, "`assets`"},
      {"prune_runtime_logs", {{"options", {{"keepErrors", 1}}}}, "errorRetentionDays"},
  };
  for (const auto& c : cases) {
    const auto reply = dispatcher.call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command;
    // An error reply is itself JSON, a single string, so it is decoded before it is searched.
    const std::string message = Json::parse(reply.json).get<std::string>();
    EXPECT_NE(message.find(c.command), std::string::npos) << message;
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
  }
  // A null option counts as absent. With no records the answer is an empty list and not an error.
  const auto ok = dispatcher.call("query_runtime_records",
                                  {{"options", {{"kind", "task"}, {"limit", nullptr}, {"query", nullptr}}}});
  EXPECT_TRUE(ok.ok) << ok.json;
  EXPECT_EQ(ok.json, "[]");
}

// Stored payloads may differ in form from what the writer produces, yet a page has to equal the
// result of parsing each one and writing the list out again.
TEST(StoreRecords, PageRepliesCarryTheSameBytesAsRecordsReadAndWrittenAnew) {
  TempHome env;
  // Collects values that are easy to alter on the way: quotes, a backslash, an emoji, the line
  // separator U+2028, fractions, a negative number, null and an empty object.
  upsert(env, "task",
         {{"id", "t1"},
          {"createdAt", "2024-01-01T00:00:00.000Z"},
          {"productName", "夏季新品 \"引号\" \\ 😀 \u2028"},
          {"progress", 12.5},
          {"metadata",
           {{"nested", {{"list", {1, -2, 3.25, nullptr, true}}, {"empty", Json::object()}}}, {"ratio", "3:4"}}}});
  ASSERT_TRUE(env.store().initialize().ok());
  // Rows written by other programs need not be in the writer's form: blanks, escaped letters, a repeated key.
  sql_exec(env.database_path(),
           "INSERT INTO task_records (id, payload) VALUES ('t2', '{ \"id\": \"t2\", \"createdAt\": "
           "\"2024-01-02T00:00:00.000Z\", \"title\": \"\\u4e3b\\u56fe\\/\\u0041\", \"n\": 1E2, \"n\": -0 }'),"
           "('t3', '{\"id\":\"t3\",\"createdAt\":\"2024-01-03T00:00:00.000Z\",\"deep\":[[{\"k\":\"值\"}]]}')");
  bridge::Dispatcher dispatcher(env.store());
  const auto reply = dispatcher.call("query_runtime_records", Json{{"options", {{"kind", "task"}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  // The reply as it was built before: every stored text parsed, the list serialised.
  Json reread = Json::array();
  // Repeats the default order of a page, newest first by createdAt or else by row time, so that
  // the two lists can be compared as whole texts.
  for (const std::string& stored : sql_column(env.database_path(),
                                              "SELECT payload FROM task_records ORDER BY "
                                              "COALESCE(json_extract(payload, '$.createdAt'), updated_at) DESC")) {
    reread.push_back(json::parse_stored(stored));
  }
  // Compares bytes. Blanks left over from t2, or its repeated key written twice, would fail here
  // though the parsed values might look equal.
  EXPECT_EQ(reply.json, to_json_text(reread));
  EXPECT_EQ(ids_of(Json::parse(reply.json)), (Ids{"t3", "t2", "t1"}));
  // The stored title uses escapes for its letters and the slash; the reply carries the plain
  // characters.
  EXPECT_NE(reply.json.find("\"title\":\"主图/A\""), std::string::npos) << reply.json;
}

}  // namespace
}  // namespace merx
