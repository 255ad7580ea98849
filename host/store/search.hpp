#pragma once

#include "core/result.hpp"
#include "store/sqlite.hpp"

namespace merx::store {

// Creates the log search table and records its migration.
Status initialize_app_logs_fts(Connection& connection);
// Creates the task and asset search tables, records their migration and refills them when incomplete.
Status initialize_runtime_records_fts(Connection& connection);

}  // namespace merx::store
