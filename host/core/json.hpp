#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace merx {

// Field order of host answers is fixed, so every document keeps insertion order.
using Json = nlohmann::ordered_json;

// Serialises without throwing on invalid UTF-8 (replaced by U+FFFD).
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace json {

// Deepest nesting the host accepts (the outermost object or array counts as level 1). Copying, comparing and
// serialising a document recurse once per level, so a document must never be deeper than this anywhere in
// the host; far below what the stack of any host thread can take.
inline constexpr std::size_t kMaxDepth = 512;

// Why a text was not read.
struct ParseFailure {
  enum class Kind { Invalid, TooDeep };
  Kind kind = Kind::Invalid;
  // For a text that is too deep: the key of the outermost object under which the limit was passed
  // ("" when the outermost value is not an object).
  std::string key;
  std::string detail;
};

// Parses JSON text without ever building a value deeper than `max_depth`. The parse itself is iterative, so
// a text of any depth is refused in time proportional to its length, and nothing deep is ever copied.
// Answers true and sets `out`, or false and describes the failure in `failure`.
bool parse_bounded(std::string_view text, Json& out, ParseFailure& failure, std::size_t max_depth = kMaxDepth);

// Thrown by parse_stored when a stored document is invalid or too deep.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Drop-in for Json::parse on text the host reads back from its own files and database: the same result,
// but a document deeper than kMaxDepth is refused (throws ParseError) instead of crashing a later copy.
Json parse_stored(std::string_view text);

// Whether `text` is already exactly what to_json_text(parse_stored(text)) would write (compact, keys unique,
// numbers and escapes as the serialiser writes them, valid UTF-8, at most kMaxDepth levels). Such a stored
// document can go into a reply as it is; any other text is parsed and written anew. Never a false "true"; a rare
// false "false" (an object with very many keys) only costs the parse.
bool is_canonical(std::string_view text);

// Appends a stored document to reply text: as it is when canonical, else parsed (parse_stored, which may throw
// ParseError) and written anew. Either way the bytes are those of to_json_text(parse_stored(text)).
void append_stored(std::string& out, std::string_view text);

// Depth of a value (a scalar is 0, an empty array or object 1), measured without recursion and stopping as
// soon as `limit` is passed (then answers limit + 1).
std::size_t depth(const Json& value, std::size_t limit = kMaxDepth);

}  // namespace json
}  // namespace merx
