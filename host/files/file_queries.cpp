#include "files/file_queries.hpp"

#include "core/text.hpp"

#include <filesystem>

namespace merx::files {

bool file_exists(const std::string& path) {
  if (text::trim(path).empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

}  // namespace merx::files
