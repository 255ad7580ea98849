#pragma once

#include <string>

namespace merx::files {

// True exactly when `path` (as sent, untrimmed) names an existing regular file, links followed; false for a
// blank path, a folder or anything that cannot be examined. Never fails.
bool file_exists(const std::string& path);

}  // namespace merx::files
