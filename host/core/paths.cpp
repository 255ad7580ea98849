#include "core/paths.hpp"

#include "core/text.hpp"

#include <algorithm>

namespace merx::paths {
namespace {

std::string slashed(const std::filesystem::path& path) {
  std::string value = to_text(path);
  std::replace(value.begin(), value.end(), '\\', '/');
  return value;
}

std::vector<std::string> split_slashes(std::string_view value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = value.find('/', start);
    const std::size_t stop = end == std::string_view::npos ? value.size() : end;
    parts.emplace_back(value.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Components as the platform sees them, with "." parts dropped and repeated separators folded.
std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    parts.push_back(text);
  }
  return parts;
}

}  // namespace

std::string to_text(const std::filesystem::path& path) { return text::lossy_utf8(path.native()); }

bool path_relation_matches(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto a_parts = components(a);
  const auto b_parts = components(b);
  if (b_parts.size() <= a_parts.size() && std::equal(b_parts.begin(), b_parts.end(), a_parts.begin())) {
    return true;
  }
  if (!path_uses_windows_semantics(a) && !path_uses_windows_semantics(b)) return false;
  const auto a_norm = normalized_path_parts(a);
  const auto b_norm = normalized_path_parts(b);
  return a_norm.size() >= b_norm.size() && std::equal(b_norm.begin(), b_norm.end(), a_norm.begin());
}

std::vector<std::string> normalized_path_parts(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (auto& part : split_slashes(slashed(path))) {
    if (!part.empty()) parts.push_back(text::ascii_lower(part));
  }
  return parts;
}

bool path_uses_windows_semantics(const std::filesystem::path& path) {
  const std::string value = slashed(path);
  if (value.size() < 2) return false;
  return text::starts_with(value, "//") || value[1] == ':';
}

std::string redacted_path(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (auto& part : split_slashes(slashed(path))) {
    if (!text::trim(part).empty()) parts.push_back(std::move(part));
  }
  if (parts.empty()) return "[redacted-path]";
  if (parts.size() == 1) return ".../" + parts.back();
  return ".../" + parts[parts.size() - 2] + "/" + parts.back();
}

}  // namespace merx::paths
