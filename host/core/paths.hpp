#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace merx::paths {

// A path text holding a NUL names no file: the system reads a path only up to its first NUL, so
// "/etc/passwd\0.png" would silently become "/etc/passwd". Every path from outside is refused when this holds.
inline bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string to_text(const std::filesystem::path& path);

// True when `a` equals `b` or lies inside it. Unix paths compare component by component (case-sensitive);
// Windows-style paths fall back to a case-insensitive comparison of their normalised parts.
bool path_relation_matches(const std::filesystem::path& a, const std::filesystem::path& b);

// Backslashes to slashes, split on slashes, empty parts dropped, ASCII letters lower-cased.
std::vector<std::string> normalized_path_parts(const std::filesystem::path& path);

// A drive-letter ("C:…") or UNC ("//server…") path, with backslashes read as slashes.
bool path_uses_windows_semantics(const std::filesystem::path& path);

// ".../parent/name" for messages: never the full path.
std::string redacted_path(const std::filesystem::path& path);

}  // namespace merx::paths
