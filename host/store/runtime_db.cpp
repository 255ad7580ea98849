#include "store/runtime_db.hpp"

#include "core/app_paths.hpp"
#include "core/paths.hpp"
#include "store/search.hpp"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Which file a path names; a database deleted or replaced behind the program's back names another one (or none).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// The open connections of one initialised database, kept between commands. Commands may run on several threads:
// each takes a connection of its own for as long as it runs, so no connection is ever used by two threads.
struct DatabasePool {
  std::filesystem::path path;
  FileIdentity file;
  std::vector<std::unique_ptr<ConnectionHandle>> idle;
  // Set when the database was found deleted: connections still out are closed when they come back.
  bool retired = false;
};

// Connections kept idle per database; a command thread beyond that opens one and closes it afterwards.
constexpr std::size_t kMaxIdleConnections = 4;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Result<Connection> open_configured(const std::filesystem::path& path) {
  auto connection = Connection::open(path);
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

Result<std::unique_ptr<ConnectionHandle>> open_pooled_handle(const std::filesystem::path& path) {
  auto connection = open_configured(path);
  if (!connection) return fail(connection.error());
  auto handle = connection->take_handle();
  handle->cache_statements = true;
  return handle;
}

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

// Creates the schema and records the migrations on a fresh connection to the database.
Status create_schema(Connection& connection) {
  if (auto configured = connection.exec("PRAGMA journal_mode=WAL;\nPRAGMA busy_timeout=5000;"); !configured) {
    return fail(configured.error().describe("配置运行时数据库"));
  }
  if (auto schema = connection.exec(kSchemaBatch); !schema) {
    return fail(schema.error().describe("初始化运行时数据库"));
  }
  for (int i = 0; i < 3; ++i) {
    if (auto recorded = record_migration(connection, kMigrations[i]); !recorded) {
      return fail(recorded.error().describe("记录运行时数据库迁移"));
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (auto verified = verify_migration(connection, kMigrations[i]); !verified) return verified;
  }
  if (auto indexed = connection.exec(kQueryOrderIndexBatch); !indexed) {
    return fail(indexed.error().describe("初始化运行时数据库"));
  }
  if (auto recorded = record_migration(connection, kMigrations[5]); !recorded) {
    return fail(recorded.error().describe("记录运行时数据库迁移"));
  }
  // Without FTS5 or its trigram tokenizer the application still works with the LIKE search.
  (void)initialize_app_logs_fts(connection);
  (void)initialize_runtime_records_fts(connection);
  return {};
}

}  // namespace

struct Store::State {
  std::filesystem::path app_data_dir;
  // Why no folder could be named (then app_data_dir is empty).
  std::string unavailable;

  // The pool of the initialised database; none before initialisation or after the file was found gone. One lock
  // guards it and is held only to read or change it.
  std::mutex mutex;
  std::shared_ptr<DatabasePool> pool;

  // Storage commands started so far and when the last one began or ended (for the idle merger).
  std::atomic<std::uint64_t> activity{0};
  std::atomic<std::int64_t> last_activity_ns{0};

  void give_back(const std::shared_ptr<DatabasePool>& from, std::unique_ptr<ConnectionHandle> handle) {
    last_activity_ns.store(now_ns());
    // A connection left inside a transaction or with a statement running is not trusted with the next command.
    if (!handle->idle()) {
      // A statement object that outlived its connection would be left pointing at a closed handle: keep it open.
      if (handle->lends_statement()) (void)handle.release();
      return;
    }
    {
      std::lock_guard lock(mutex);
      if (!from->retired && from->idle.size() < kMaxIdleConnections) {
        from->idle.push_back(std::move(handle));
        return;
      }
    }
    // Closed here, outside the lock.
  }

  static Result<Connection> lend(const std::shared_ptr<State>& state, const std::shared_ptr<DatabasePool>& from) {
    std::unique_ptr<ConnectionHandle> handle;
    {
      std::lock_guard lock(state->mutex);
      if (!from->idle.empty()) {
        handle = std::move(from->idle.back());
        from->idle.pop_back();
      }
    }
    if (!handle) {
      auto opened = open_pooled_handle(from->path);
      if (!opened) return fail(opened.error());
      handle = std::move(opened).value();
    }
    // The pool's owner may be gone by the time the connection comes back: then the handle is simply closed.
    std::weak_ptr<State> owner = state;
    return Connection::lend(std::move(handle), [owner, from](std::unique_ptr<ConnectionHandle> returned) {
      if (auto alive = owner.lock()) alive->give_back(from, std::move(returned));
    });
  }

  // The pool of the initialised database, as long as its file is still the one its connections have open.
  std::shared_ptr<DatabasePool> current_pool() {
    std::shared_ptr<DatabasePool> found;
    {
      std::lock_guard lock(mutex);
      found = pool;
    }
    if (found && identity_of(found->path) == found->file) return found;
    return nullptr;
  }

  // Forgets a database found deleted or replaced, so that the next storage command initialises it anew.
  void forget_database() {
    std::vector<std::unique_ptr<ConnectionHandle>> closing;
    std::lock_guard lock(mutex);
    if (!pool) return;
    pool->retired = true;
    closing = std::move(pool->idle);
    pool.reset();
  }
};

Store::Store(std::filesystem::path app_data_dir) : state_(std::make_shared<State>()) {
  state_->app_data_dir = std::move(app_data_dir);
}

Store Store::at_platform_location() {
  auto resolved = resolved_app_data_dir();
  if (resolved) return Store(std::move(resolved).value());
  Store store{std::filesystem::path()};
  store.state_->unavailable = resolved.error();
  return store;
}

const std::filesystem::path& Store::app_data_dir() const { return state_->app_data_dir; }

Result<std::filesystem::path> Store::database_path() const {
  if (!state_->unavailable.empty()) return fail(state_->unavailable);
  return store::database_path(state_->app_data_dir);
}

Result<AppStorageInfo> Store::storage_info(const std::optional<std::string>& workspace_dir) const {
  if (!state_->unavailable.empty()) return fail(state_->unavailable);
  return get_app_storage_info(state_->app_data_dir, workspace_dir);
}

Result<Connection> Store::open_unpooled() const {
  auto path = database_path();
  if (!path) return fail(path.error());
  return open_configured(*path);
}

Status Store::initialize() {
  if (auto layout = storage_info(std::nullopt); !layout) return fail(layout.error());
  auto path = database_path();
  if (!path) return fail(path.error());
  if (state_->current_pool()) return {};
  // Initialised before, but the file is gone or another one: it is created and initialised again.
  state_->forget_database();

  auto connection = open_unpooled();
  if (!connection) return fail(connection.error());
  if (auto created = create_schema(*connection); !created) return created;

  auto pool = std::make_shared<DatabasePool>();
  pool->path = *path;
  pool->file = identity_of(*path).value_or(FileIdentity{});
  // One connection stays open from here on: the file cannot vanish unnoticed under a connection that is not
  // there, and closing a command's connection never closes the last one, which would checkpoint the whole
  // write-ahead log into the database with a disk sync each time.
  if (auto first = open_pooled_handle(*path); first.ok()) pool->idle.push_back(std::move(first).value());
  std::lock_guard lock(state_->mutex);
  state_->pool = std::move(pool);
  return {};
}

Result<Connection> Store::open() {
  state_->activity.fetch_add(1);
  state_->last_activity_ns.store(now_ns());
  // Once the database is initialised, a command only makes sure its file is still the same one.
  if (auto pool = state_->current_pool()) return State::lend(state_, pool);
  if (auto initialized = initialize(); !initialized) return fail(initialized.error());
  if (auto pool = state_->current_pool()) return State::lend(state_, pool);
  return open_unpooled();
}

SqlStatus record_migration(Connection& connection, const Migration& migration) {
  auto statement = connection.prepare("INSERT OR IGNORE INTO schema_migrations (version, name) VALUES (?1, ?2)");
  if (!statement) return fail(statement.error());
  statement->bind(1, static_cast<std::int64_t>(migration.version)).bind(2, migration.name);
  return statement->run();
}

struct IdleSearchMerger::State {
  std::shared_ptr<Store::State> store;
  std::chrono::milliseconds quiet_for;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;

  bool stop_requested() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  void run() {
    std::uint64_t merged_after = 0;  // activity count when the last full merge finished
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; });
        if (stopping) return;
      }
      const std::uint64_t seen = store->activity.load();
      if (seen == merged_after) continue;
      if (now_ns() - store->last_activity_ns.load() < std::chrono::nanoseconds(quiet_for).count()) continue;
      // A database deleted meanwhile is left to the next command, which creates it anew.
      auto pool = store->current_pool();
      if (!pool) continue;
      auto connection = Store::State::lend(store, pool);
      if (!connection) continue;
      bool interrupted = false;
      for (std::string_view table : kSearchTables) {
        for (;;) {
          // A command since the last look: the program is busy again, and the merge waits for the next quiet spell.
          if (stop_requested() || store->activity.load() != seen) {
            interrupted = true;
            break;
          }
          auto step = merge_search_segments(*connection, table, IdleSearchMerger::kPagesPerStep);
          if (!step || !*step) break;  // merged, or no search table
        }
        if (interrupted) break;
      }
      if (!interrupted) merged_after = seen;
    }
  }
};

IdleSearchMerger::IdleSearchMerger(Store& store, std::chrono::milliseconds quiet_for)
    : state_(std::make_unique<State>()) {
  state_->store = store.state_;
  state_->quiet_for = quiet_for;
  state_->thread = std::thread([state = state_.get()] { state->run(); });
}

IdleSearchMerger::~IdleSearchMerger() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  state_->thread.join();
}

}  // namespace merx::store
