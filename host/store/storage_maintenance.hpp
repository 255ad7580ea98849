#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace merx::store {

class Store;

struct StorageUsageInfo {
  std::string workspace_dir;
  std::int64_t total_bytes = 0;
  std::int64_t assets_bytes = 0;
  std::int64_t uploads_bytes = 0;
  std::int64_t generated_bytes = 0;
  std::int64_t videos_bytes = 0;
  std::int64_t exports_bytes = 0;
  std::int64_t avatars_bytes = 0;
  std::int64_t temp_bytes = 0;
  std::int64_t logs_bytes = 0;
  std::int64_t file_count = 0;
  std::vector<std::string> errors;

  Json to_json() const;
};

struct StorageCleanupOptions {
  std::optional<std::string> workspace_dir;
  std::int64_t log_retention_days = 0;
  std::int64_t temp_retention_days = 0;
  std::int64_t export_retention_days = 0;
  std::int64_t video_retention_days = 0;

  // The three retention fields required, every day count a non-negative integer; otherwise the decoder's text.
  static Result<StorageCleanupOptions> from_json(const Json& options);
};

struct StorageCleanupResult {
  std::int64_t deleted_logs = 0;
  std::int64_t deleted_tasks = 0;
  std::int64_t deleted_assets = 0;
  std::int64_t deleted_tool_runs = 0;
  std::int64_t deleted_temp_files = 0;
  std::int64_t deleted_upload_files = 0;
  std::int64_t deleted_video_files = 0;
  std::int64_t deleted_export_files = 0;
  std::int64_t deleted_log_files = 0;
  std::int64_t deleted_bytes = 0;
  std::vector<std::string> errors;

  Json to_json() const;
};

struct DirTotals {
  std::int64_t bytes = 0;
  std::int64_t files = 0;
};

// Walks a folder without following any symbolic link: a link is measured (or deleted) as the link itself,
// never its target, so nothing outside the folder is counted or removed and a link cycle cannot loop.
DirTotals dir_usage(const std::filesystem::path& folder, std::vector<std::string>& errors);

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// Deletes entries modified strictly before `cutoff` and the sub-folders left empty; the folder itself stays.
DirTotals cleanup_dir_entries(const std::filesystem::path& folder, FileTime cutoff, std::vector<std::string>& errors);
DirTotals cleanup_dir_by_age(const std::filesystem::path& folder, std::int64_t days, std::vector<std::string>& errors);

Result<StorageUsageInfo> get_storage_usage(Store& store, const std::optional<std::string>& workspace_dir);
Result<StorageCleanupResult> run_storage_cleanup(Store& store, const StorageCleanupOptions& options);

}  // namespace merx::store
