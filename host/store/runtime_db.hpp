#pragma once

#include "core/app_paths.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace merx::store {

struct Migration {
  int version;
  std::string_view name;
};

// The append-only list of schema steps.
inline constexpr Migration kMigrations[] = {
    {1, "initial_structured_runtime"}, {2, "runtime_time_indexes"},           {3, "runtime_filter_indexes"},
    {4, "app_logs_fts_trigram"},       {5, "task_asset_records_fts_trigram"}, {6, "runtime_query_order_indexes"},
};

// A handle to one data folder's runtime database: created, migrated and pooled on first use, checked on every
// later use that its file is still the one the pool has open. Copies share the database's pool and state. The
// dispatcher holds the program's store and hands it to each command in its context; a test opens one on a folder
// of its own, and a new Store on the same folder stands for the next start of the program.
class Store {
 public:
  explicit Store(std::filesystem::path app_data_dir);
  // The store of the desktop's data folder (see resolved_app_data_dir); when no folder can be named, every use
  // answers why.
  static Store at_platform_location();

  // Empty when no folder could be named.
  const std::filesystem::path& app_data_dir() const;
  Result<std::filesystem::path> database_path() const;
  // The storage layout under this folder (or the custom workspace), every folder of it created.
  Result<AppStorageInfo> storage_info(const std::optional<std::string>& workspace_dir) const;

  // Creates the default layout, the database, its schema and migrations once per store (again when the file was
  // deleted or replaced meanwhile).
  Status initialize();
  // Initialisation followed by a pooled connection: how every storage command begins.
  Result<Connection> open();
  // A connection of its own, outside the pool, read-write (the file created when missing) with a 5-second busy
  // timeout.
  Result<Connection> open_unpooled() const;

 private:
  friend class IdleSearchMerger;
  struct State;
  std::shared_ptr<State> state_;
};

// Merges the search tables' index segments a little at a time on a thread of its own, and only once the storage
// commands have been quiet for `quiet_for`: a search then reads one large segment instead of many small ones, and
// no command waits for a long merge. Stops (between two steps) when destroyed.
class IdleSearchMerger {
 public:
  explicit IdleSearchMerger(Store& store, std::chrono::milliseconds quiet_for = std::chrono::seconds(3));
  IdleSearchMerger(const IdleSearchMerger&) = delete;
  IdleSearchMerger& operator=(const IdleSearchMerger&) = delete;
  ~IdleSearchMerger();

  // Pages written per merge step: a step takes a few milliseconds, so a command arriving meanwhile barely waits.
  static constexpr int kPagesPerStep = 64;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// INSERT OR IGNORE of one migration row.
SqlStatus record_migration(Connection& connection, const Migration& migration);

}  // namespace merx::store
