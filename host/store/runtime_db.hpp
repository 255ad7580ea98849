#pragma once

#include "core/result.hpp"
#include "store/sqlite.hpp"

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

// INSERT OR IGNORE of one migration row.
SqlStatus record_migration(Connection& connection, const Migration& migration);

// Forgets which databases were initialised (tests start a fresh "process" this way).
void reset_initialized_databases_for_tests();

}  // namespace merx::store
