#pragma once

#include <string>
#include <string_view>

namespace merx::files {

// A file name on this platform is at most 255 bytes. Sanitised names stay 4 bytes below that, so the
// numbered form ("-999" before the extension) still fits.
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr std::size_t kMaxSanitizedNameBytes = kMaxFileNameBytes - 4;
inline constexpr std::size_t kMaxSanitizedNameChars = 180;

// A name from the interface or a provider made safe as one file name in one folder: no separators, no
// control characters, no leading or trailing dots or blanks, no reserved device names, at most 180
// characters and 251 bytes of UTF-8 (cut at a character boundary, the extension kept where it fits).
std::string sanitize_filename(std::string_view name);

// A sub-folder name: ASCII letters, digits, "_" and "-" only, "-" trimmed from both ends; may be empty.
std::string sanitize_path_segment(std::string_view text);

// Shortens `name` to at most `max_bytes` bytes of UTF-8, keeping a short extension.
std::string fit_file_name_bytes(std::string_view name, std::size_t max_bytes);

}  // namespace merx::files
