#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace merx::files {

inline constexpr const char* kSearchRootMissing = "搜索目录不存在或不是文件夹。";
inline constexpr const char* kOnlyFilesDeletable = "只能删除文件，不能删除目录。";
inline constexpr const char* kRefuseOutsideDelete = "拒绝删除工作区外的文件。";

// True exactly when `path` (as sent, untrimmed) names an existing regular file, links followed; false for a
// blank path, a folder or anything that cannot be examined. Never fails.
bool file_exists(const std::string& path);

// Lower-cased file name → first full path met, searched from `root_dir` down to `max_depth` levels (8 when
// absent, at most 12; depth 1 is the root folder alone).
Result<Json> find_files_by_names(const std::string& root_dir, const std::vector<std::string>& file_names,
                                 std::optional<std::int64_t> max_depth);
void find_files_by_names_in_dir(const std::filesystem::path& folder, const std::set<std::string>& wanted,
                                std::int64_t depth, std::map<std::string, std::string>& found);

// Deletes the regular file at `path` when its resolved form lies inside the app data folder or the workspace.
// True when deleted, false when nothing is there. The resolved file is the one removed, reached from the
// allowed folder without following any link, so a link swapped in meanwhile cannot redirect the deletion.
Result<bool> delete_local_file(const std::string& path, const std::optional<std::string>& workspace_dir);

}  // namespace merx::files
