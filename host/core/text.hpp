#pragma once

#include <string>
#include <string_view>

namespace merx::text {

// Trims Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string trim(std::string_view input);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string lossy_utf8(std::string_view input);

// Lower-cases ASCII letters only; other bytes stay as they are.
std::string ascii_lower(std::string_view input);

bool starts_with(std::string_view text, std::string_view prefix);

}  // namespace merx::text
