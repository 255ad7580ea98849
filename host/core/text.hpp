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

// True when the whole text is valid UTF-8.
bool is_valid_utf8(std::string_view input);

// Lower-cases every letter by its Unicode simple case mapping; invalid sequences are kept as they are.
std::string unicode_lower(std::string_view input);

// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view input, std::size_t max_bytes);

// The number of Unicode scalar values (an invalid byte counts as one).
std::size_t utf8_length(std::string_view input);

}  // namespace merx::text
