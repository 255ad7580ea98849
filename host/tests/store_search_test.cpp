#include "bridge/dispatcher.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"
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

Json call(const char* command, const Json& args = Json::object()) {
  bridge::Dispatcher dispatcher;
  const auto reply = dispatcher.call(command, args);
  EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
  return Json::parse(reply.json);
}

Ids search(const char* kind, const char* text) {
  return ids_of(call("query_runtime_records", {{"options", {{"kind", kind}, {"query", text}}}}));
}

TEST(StoreSearch, RowFormOfEachKind) {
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
  const Json task = {{"toolName", "套图"},
                     {"progress", 40},
                     {"status", "failed"},
                     {"outputAssetIds", {"a1", "a2"}},
                     {"metadata", {{"runId", "r1"}}}};
  EXPECT_EQ(store::search_content("task_records", task), R"(套图 failed ["a1","a2"] {"runId":"r1"})");
  const Json asset = {{"title", "主图 01"}, {"toolId", "main-image"}, {"source", ""}, {"metadata", nullptr}};
  EXPECT_EQ(store::search_content("generated_assets", asset), "主图 01 main-image");
}

TEST(StoreSearch, DiagnosticsOfAnEmptyDatabase) {
  TempHome env;
  EXPECT_EQ(
      call("rebuild_log_fts").dump(),
      R"({"available":true,"ready":true,"tokenizer":"trigram","indexedRows":0,"logRows":0,"fallbackReason":null})");
}

TEST(StoreSearch, LogSearchTableDroppedThenRebuilt) {
  TempHome env;
  call("append_runtime_logs", {{"entries",
                                {{{"id", "l1"}, {"level", "error"}, {"message", "网关错误"}, {"statusCode", 500}},
                                 {{"id", "l2"}, {"level", "info"}, {"message", "完成"}}}}});
  EXPECT_EQ(search("log", "500"), Ids{"l1"});

  // An incomplete table is reported and searches fall back to LIKE (which does not see statusCode).
  sql_exec(env.database_path(), "DELETE FROM app_logs_fts WHERE id = 'l2'");
  {
    auto connection = store::open_initialized_runtime();
    ASSERT_TRUE(connection.ok());
    EXPECT_EQ(store::get_log_fts_diagnostics(*connection).to_json().dump(),
              R"({"available":true,"ready":false,"tokenizer":"trigram","indexedRows":1,"logRows":2,)"
              R"("fallbackReason":"日志全文索引未完整，已回退结构化字段搜索"})");
  }
  EXPECT_EQ(search("log", "500"), Ids{});
  EXPECT_EQ(search("log", "网关错"), Ids{"l1"});

  sql_exec(env.database_path(), "DROP TABLE app_logs_fts");
  {
    auto connection = store::open_initialized_runtime();
    ASSERT_TRUE(connection.ok());
    const auto diagnostics = store::get_log_fts_diagnostics(*connection);
    EXPECT_FALSE(diagnostics.available);
    EXPECT_FALSE(diagnostics.ready);
    EXPECT_EQ(diagnostics.indexed_rows, 0);
    EXPECT_EQ(diagnostics.log_rows, 2);
    EXPECT_EQ(diagnostics.fallback_reason, std::optional<std::string>("app_logs_fts 不可用，已回退结构化字段搜索"));
  }
  // Writes and deletes go on without the table.
  call("append_runtime_logs", {{"entries", {{{"id", "l3"}, {"message", "之后写入"}}}}});
  call("delete_runtime_record", {{"kind", "log"}, {"id", "l2"}});
  EXPECT_EQ(search("log", "之后写"), Ids{"l3"});

  const Json rebuilt = call("rebuild_log_fts");
  EXPECT_EQ(
      rebuilt.dump(),
      R"({"available":true,"ready":true,"tokenizer":"trigram","indexedRows":2,"logRows":2,"fallbackReason":null})");
  EXPECT_EQ(search("log", "500"), Ids{"l1"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs_fts ORDER BY id"), (Ids{"l1", "l3"}));
}

TEST(StoreSearch, RecordsWrittenWithoutTheSearchTableAreFoundAfterTheNextStart) {
  TempHome env;
  ASSERT_TRUE(store::init_app_storage().ok());
  sql_exec(env.database_path(), "DROP TABLE task_records_fts");
  ASSERT_TRUE(store::upsert_runtime_record("task", {{"id", "t1"}, {"productName", "Ozonshop 夏季连衣裙"}}).ok());
  ASSERT_TRUE(store::upsert_runtime_record("task", {{"id", "t2"}, {"productName", "冬季外套"}}).ok());
  EXPECT_EQ(search("task", "夏季连"), Ids{"t1"});  // LIKE while the table is missing

  store::reset_initialized_databases_for_tests();  // the next process start
  ASSERT_TRUE(store::init_app_storage().ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM task_records_fts ORDER BY id"), (Ids{"t1", "t2"}));
  EXPECT_EQ(search("task", "夏季连"), Ids{"t1"});
  EXPECT_EQ(search("task", "外套"), Ids{"t2"});
}

TEST(StoreSearch, IncompleteOrStrayTaskSearchRowsAreRefilledAtStart) {
  TempHome env;
  ASSERT_TRUE(store::upsert_runtime_record("asset", {{"id", "a1"}, {"title", "第一张"}}).ok());
  ASSERT_TRUE(store::upsert_runtime_record("asset", {{"id", "a2"}, {"title", "第二张"}}).ok());
  // A search row left on another record's place (as after a database was copied around by other tools).
  sql_exec(env.database_path(),
           "DELETE FROM generated_assets_fts; INSERT INTO generated_assets_fts (rowid, id, content) VALUES "
           "(1, 'a2', '第二张'), (2, 'a1', '第一张')");
  store::reset_initialized_databases_for_tests();
  ASSERT_TRUE(store::init_app_storage().ok());
  EXPECT_EQ(sql_column(env.database_path(),
                       "SELECT f.id FROM generated_assets_fts f JOIN generated_assets r ON r.rowid = f.rowid "
                       "WHERE r.id = f.id ORDER BY f.id"),
            (Ids{"a1", "a2"}));
  EXPECT_EQ(search("asset", "第一张"), Ids{"a1"});
}

TEST(StoreSearch, MigrationsAndOrderIndexes) {
  TempHome env;
  ASSERT_TRUE(store::init_app_storage().ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT version || ':' || name FROM schema_migrations WHERE version >= 4"),
            (Ids{"4:app_logs_fts_trigram", "5:task_asset_records_fts_trigram", "6:runtime_query_order_indexes"}));
  // The default page order reads an index instead of sorting the table.
  const auto plan = sql_column(env.database_path(),
                               "EXPLAIN QUERY PLAN SELECT payload FROM app_logs WHERE json_extract(payload, '$.level') "
                               "= 'error' ORDER BY COALESCE(json_extract(payload, '$.createdAt'), created_at) DESC "
                               "LIMIT 30");
  std::string text;
  for (const auto& line : plan) text += line + "\n";
  EXPECT_EQ(text.find("TEMP B-TREE"), std::string::npos) << text;
}

}  // namespace
}  // namespace merx
