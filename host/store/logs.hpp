#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace merx::store {

class Store;

struct LogPruneOptions {
  std::int64_t error_retention_days = 0;
  std::int64_t warning_retention_days = 0;
  std::int64_t info_retention_days = 0;
  std::int64_t debug_retention_days = 0;
  std::int64_t short_retention_days = 0;
  std::int64_t keep_errors = 0;
  std::int64_t keep_warnings = 0;
  std::int64_t keep_info = 0;
  std::int64_t keep_debug = 0;

  // Every field required, a non-negative integer; otherwise the decoder's text.
  static Result<LogPruneOptions> from_json(const Json& options);
};

struct LogPruneResult {
  std::int64_t deleted_logs = 0;
  std::int64_t remaining_logs = 0;
  Json to_json() const;
};

// Routine entries age out after the short retention: debug entries, and info entries of these events.
bool is_routine_log_entry(const Json& payload);
// An SQL condition met by every payload `is_routine_log_entry` accepts: debug or info (a missing level is info).
inline constexpr std::string_view kRoutineLogCandidates =
    "COALESCE(json_extract(payload, '$.level'), 'info') IN ('debug', 'info')";

Status append_runtime_logs(Store& store, const Json& entries);
Result<LogPruneResult> prune_runtime_logs(Store& store, const LogPruneOptions& options);

Result<std::int64_t> delete_logs_by_level_age(Connection& connection, std::string_view level, std::int64_t days);
Result<std::int64_t> delete_logs_over_level_cap(Connection& connection, std::string_view level, std::int64_t keep);
// Deletes the rows written more than `days` ago whose payload satisfies the predicate, with their search rows.
// `candidates`, when given, is an SQL condition every row the predicate accepts meets; rows it leaves out are
// not read (the predicate still decides for the rest).
Result<std::int64_t> delete_payload_rows_by_age(Connection& connection, std::string_view table,
                                                std::string_view time_column, std::int64_t days,
                                                const std::function<bool(const Json&)>& predicate,
                                                std::string_view candidates = {});

}  // namespace merx::store
