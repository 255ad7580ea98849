#include "store/runtime_db.hpp"

#include "core/paths.hpp"
#include "store/app_paths.hpp"
#include "store/search.hpp"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace merx::store {
namespace {

constexpr const char* kSchemaBatch = R"sql(
CREATE TABLE IF NOT EXISTS app_state (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS task_records (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS generated_assets (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS app_logs (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS tool_runs (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS roi_history_records (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_task_records_updated_at ON task_records(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_generated_assets_updated_at ON generated_assets(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_app_logs_created_at ON app_logs(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_tool_runs_updated_at ON tool_runs(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_roi_history_records_updated_at ON roi_history_records(updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_task_records_status ON task_records(json_extract(payload, '$.status'));
CREATE INDEX IF NOT EXISTS idx_generated_assets_tool_id ON generated_assets(json_extract(payload, '$.toolId'));
CREATE INDEX IF NOT EXISTS idx_generated_assets_type ON generated_assets(json_extract(payload, '$.type'));
CREATE INDEX IF NOT EXISTS idx_app_logs_level ON app_logs(json_extract(payload, '$.level'));
CREATE INDEX IF NOT EXISTS idx_app_logs_category ON app_logs(json_extract(payload, '$.category'));
)sql";

// Pages are read in record-time order, with or without one filter; without these indexes every page sorts
// the whole table by an expression over the payload.
constexpr const char* kQueryOrderIndexBatch = R"sql(
CREATE INDEX IF NOT EXISTS idx_task_records_created_order ON task_records(COALESCE(json_extract(payload, '$.createdAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_task_records_status_created_order ON task_records(json_extract(payload, '$.status'), COALESCE(json_extract(payload, '$.createdAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_task_records_record_time ON task_records(COALESCE(json_extract(payload, '$.createdAt'), json_extract(payload, '$.updatedAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_task_records_progress_order ON task_records(CAST(COALESCE(json_extract(payload, '$.progress'), 0) AS REAL), updated_at);
CREATE INDEX IF NOT EXISTS idx_generated_assets_created_order ON generated_assets(COALESCE(json_extract(payload, '$.createdAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_generated_assets_type_created_order ON generated_assets(json_extract(payload, '$.type'), COALESCE(json_extract(payload, '$.createdAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_generated_assets_metadata_tool_id ON generated_assets(json_extract(payload, '$.metadata.toolId'));
CREATE INDEX IF NOT EXISTS idx_generated_assets_record_time ON generated_assets(COALESCE(json_extract(payload, '$.createdAt'), json_extract(payload, '$.updatedAt'), updated_at));
CREATE INDEX IF NOT EXISTS idx_generated_assets_title_order ON generated_assets(LOWER(COALESCE(json_extract(payload, '$.title'), '')), updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_app_logs_created_order ON app_logs(COALESCE(json_extract(payload, '$.createdAt'), created_at));
CREATE INDEX IF NOT EXISTS idx_app_logs_level_created_order ON app_logs(json_extract(payload, '$.level'), COALESCE(json_extract(payload, '$.createdAt'), created_at));
CREATE INDEX IF NOT EXISTS idx_app_logs_category_created_order ON app_logs(json_extract(payload, '$.category'), COALESCE(json_extract(payload, '$.createdAt'), created_at));
)sql";

// Paths whose initialisation finished in this process; it only grows.
std::mutex g_initialized_mutex;
std::set<std::string> g_initialized_databases;
// One idle connection per initialised database, never used for statements. While it is open, the connection a
// command closes is not the last one, so closing does not checkpoint the whole write-ahead log into the database
// with a disk sync each time; SQLite's automatic checkpoints keep the log short instead.
std::map<std::string, Connection> g_log_anchors;

Status verify_migration(Connection& connection, const Migration& migration) {
  auto statement = connection.prepare("SELECT name FROM schema_migrations WHERE version = ?1");
  if (!statement) return fail(statement.error().describe("读取运行时数据库迁移"));
  statement->bind(1, static_cast<std::int64_t>(migration.version));
  auto row = statement->step();
  if (!row) return fail(row.error().describe("读取运行时数据库迁移"));
  const std::string version = std::to_string(migration.version);
  if (!*row) return fail("运行时数据库迁移缺失：v" + version + " " + std::string(migration.name));
  const std::string stored = statement->column_text(0);
  if (stored != migration.name) {
    return fail("运行时数据库迁移名称不匹配：v" + version + " 期望 " + std::string(migration.name) + "，实际 " +
                stored);
  }
  return {};
}

}  // namespace

SqlStatus record_migration(Connection& connection, const Migration& migration) {
  auto statement = connection.prepare("INSERT OR IGNORE INTO schema_migrations (version, name) VALUES (?1, ?2)");
  if (!statement) return fail(statement.error());
  statement->bind(1, static_cast<std::int64_t>(migration.version)).bind(2, migration.name);
  return statement->run();
}

Result<Connection> open_runtime_connection() {
  auto path = database_path();
  if (!path) return fail(path.error());
  auto connection = Connection::open(*path);
  if (!connection) return fail(connection.error().describe("打开运行时数据库"));
  if (auto timeout = connection->set_busy_timeout(5000); !timeout) {
    return fail(timeout.error().describe("设置运行时数据库等待时间"));
  }
  // The database runs in WAL mode, where NORMAL never corrupts it and keeps every commit through an application
  // crash; it spares the disk sync per commit that otherwise dominates each single write. Only a crash of the
  // whole system can take back the last commits. A failure here changes speed, never correctness.
  (void)connection->exec("PRAGMA synchronous=NORMAL");
  return std::move(connection).value();
}

Status init_app_storage() {
  if (auto layout = get_app_storage_info(std::nullopt); !layout) return fail(layout.error());
  auto path = database_path();
  if (!path) return fail(path.error());
  const std::string key = paths::to_text(*path);
  {
    std::lock_guard lock(g_initialized_mutex);
    if (g_initialized_databases.count(key) != 0) return {};
  }

  auto connection = open_runtime_connection();
  if (!connection) return fail(connection.error());
  if (auto configured = connection->exec("PRAGMA journal_mode=WAL;\nPRAGMA busy_timeout=5000;"); !configured) {
    return fail(configured.error().describe("配置运行时数据库"));
  }
  if (auto schema = connection->exec(kSchemaBatch); !schema) {
    return fail(schema.error().describe("初始化运行时数据库"));
  }
  for (int i = 0; i < 3; ++i) {
    if (auto recorded = record_migration(*connection, kMigrations[i]); !recorded) {
      return fail(recorded.error().describe("记录运行时数据库迁移"));
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (auto verified = verify_migration(*connection, kMigrations[i]); !verified) return verified;
  }
  if (auto indexed = connection->exec(kQueryOrderIndexBatch); !indexed) {
    return fail(indexed.error().describe("初始化运行时数据库"));
  }
  if (auto recorded = record_migration(*connection, kMigrations[5]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  // Without FTS5 or its trigram tokenizer the application still works with the LIKE search.
  (void)initialize_app_logs_fts(*connection);
  (void)initialize_runtime_records_fts(*connection);

  auto anchor = open_runtime_connection();
  std::lock_guard lock(g_initialized_mutex);
  g_initialized_databases.insert(key);
  if (anchor.ok() && g_log_anchors.count(key) == 0) g_log_anchors.emplace(key, std::move(anchor).value());
  return {};
}

Result<Connection> open_initialized_runtime() {
  if (auto initialized = init_app_storage(); !initialized) return fail(initialized.error());
  return open_runtime_connection();
}

void reset_initialized_databases_for_tests() {
  std::lock_guard lock(g_initialized_mutex);
  g_initialized_databases.clear();
  g_log_anchors.clear();
}

}  // namespace merx::store
