#include "store/search.hpp"

#include "store/runtime_db.hpp"

namespace merx::store {

Status initialize_app_logs_fts(Connection& connection) {
  if (auto created = connection.exec(
          "CREATE VIRTUAL TABLE IF NOT EXISTS app_logs_fts USING fts5(id UNINDEXED, content, tokenize='trigram');");
      !created) {
    return fail(created.error().describe("初始化日志全文索引"));
  }
  if (auto recorded = record_migration(connection, kMigrations[3]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  return {};
}

Status initialize_runtime_records_fts(Connection& connection) {
  if (auto created = connection.exec(
          "CREATE VIRTUAL TABLE IF NOT EXISTS task_records_fts USING fts5(id UNINDEXED, content, tokenize='trigram');\n"
          "CREATE VIRTUAL TABLE IF NOT EXISTS generated_assets_fts USING fts5(id UNINDEXED, content, "
          "tokenize='trigram');");
      !created) {
    return fail(created.error().describe("初始化任务与画廊全文索引"));
  }
  if (auto recorded = record_migration(connection, kMigrations[4]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  return {};
}

}  // namespace merx::store
