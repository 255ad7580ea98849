#pragma once

#include "core/result.hpp"
#include "store/sqlite.hpp"

#include <chrono>
#include <memory>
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

// Opens the runtime database read-write (created when missing) with a 5-second busy timeout.
Result<Connection> open_runtime_connection();

// Creates the default layout, the database, its schema and migrations once per process and database path.
Status init_app_storage();

// Initialisation followed by a fresh connection: how every storage command begins.
Result<Connection> open_initialized_runtime();

// Merges the search tables' index segments a little at a time on a thread of its own, and only once the storage
// commands have been quiet for `quiet_for`: a search then reads one large segment instead of many small ones, and
// no command waits for a long merge. Stops (between two steps) when destroyed.
class IdleSearchMerger {
 public:
  explicit IdleSearchMerger(std::chrono::milliseconds quiet_for = std::chrono::seconds(3));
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

// Forgets which databases were initialised (tests start a fresh "process" this way).
void reset_initialized_databases_for_tests();

}  // namespace merx::store
