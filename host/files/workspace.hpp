#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace merx::files {

inline constexpr const char* kSelectWorkspaceTitle = "选择 MERX 工作区目录";
inline constexpr const char* kSourceWorkspaceMissing = "原工作区目录不存在。";
inline constexpr const char* kTargetInsideSource = "新工作区不能与原工作区相同，也不能位于原工作区内部。";

struct WorkspaceMigrationResult {
  std::string source_workspace_dir;
  std::string target_workspace_dir;
  std::int64_t copied_files = 0;
  std::int64_t skipped_files = 0;
  std::int64_t failed_files = 0;
  std::int64_t copied_bytes = 0;
  std::vector<std::string> errors;

  Json to_json() const;
};

// Copies "assets" and "logs" of one workspace into another. Nothing in the target is ever replaced: every
// file is created exclusively, so a file that appears meanwhile is skipped, not clobbered. Links are skipped.
Result<WorkspaceMigrationResult> migrate_workspace_files(const std::string& source, const std::string& target);

void copy_dir_contents(const std::filesystem::path& src, const std::filesystem::path& dst,
                       WorkspaceMigrationResult& result);

}  // namespace merx::files
