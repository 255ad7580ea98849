#include "core/json.hpp"

#include <utility>
#include <vector>

namespace merx::json {
namespace {

// Builds the document with nlohmann's own DOM builder, counting levels on the way in and stopping the parse
// (by answering false) at the first level past the limit.
class BoundedSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  BoundedSax(Json& root, std::size_t max_depth) : dom_(root, false), max_depth_(max_depth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return dom_.number_float(value, text); }
  bool string(string_t& value) { return dom_.string(value); }
  bool binary(binary_t& value) { return dom_.binary(value); }

  bool start_object(std::size_t elements) { return enter() && dom_.start_object(elements); }
  bool key(string_t& value) {
    if (depth_ == 1) top_key_ = value;
    return dom_.key(value);
  }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) { return enter() && dom_.start_array(elements); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    detail_ = error.what();
    return dom_.parse_error(position, token, error);
  }

  bool too_deep() const { return too_deep_; }
  // The key last seen in the outermost object.
  const std::string& top_key() const { return top_key_; }
  const std::string& detail() const { return detail_; }

 private:
  bool enter() {
    if (++depth_ > max_depth_) {
      too_deep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::string top_key_;
  std::string detail_;
};

}  // namespace

bool parse_bounded(std::string_view text, Json& out, ParseFailure& failure, std::size_t max_depth) {
  Json root;
  BoundedSax sax(root, max_depth);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (parsed) {
    out = std::move(root);
    return true;
  }
  if (sax.too_deep()) {
    failure.kind = ParseFailure::Kind::TooDeep;
    // A key names the argument only when the outermost value is an object (its first non-blank byte tells).
    const auto first = text.find_first_not_of(" \t\r\n");
    const bool top_is_object = first != std::string_view::npos && text[first] == '{';
    failure.key = top_is_object ? sax.top_key() : std::string();
    failure.detail = "nesting deeper than " + std::to_string(max_depth) + " levels";
  } else {
    failure.kind = ParseFailure::Kind::Invalid;
    failure.key.clear();
    failure.detail = sax.detail().empty() ? std::string("invalid JSON") : sax.detail();
  }
  return false;
}

Json parse_stored(std::string_view text) {
  Json value;
  ParseFailure failure;
  if (!parse_bounded(text, value, failure)) throw ParseError(failure.detail);
  return value;
}

namespace {

// Objects with more keys than this are left to the parser (the duplicate-key check is quadratic).
constexpr std::size_t kMaxCheckedKeys = 64;

bool is_hex_lower(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }

int hex_value(char ch) { return ch <= '9' ? ch - '0' : ch - 'a' + 10; }

bool in_range(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// A string at `pos` (on its opening quote) in the serialiser's form; `pos` ends after the closing quote.
bool canonical_string(std::string_view text, std::size_t& pos) {
  const std::size_t size = text.size();
  ++pos;
  while (pos < size) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte == '"') {
      ++pos;
      return true;
    }
    if (byte == '\\') {
      if (pos + 1 >= size) return false;
      const char escape = text[pos + 1];
      if (escape == '"' || escape == '\\' || escape == 'b' || escape == 'f' || escape == 'n' || escape == 'r' ||
          escape == 't') {
        pos += 2;
        continue;
      }
      // The serialiser writes \u only for the other control characters, as \u00 and two lower-case digits.
      if (escape != 'u' || pos + 5 >= size || text[pos + 2] != '0' || text[pos + 3] != '0' ||
          !is_hex_lower(text[pos + 4]) || !is_hex_lower(text[pos + 5])) {
        return false;
      }
      const int code = hex_value(text[pos + 4]) * 16 + hex_value(text[pos + 5]);
      if (code >= 0x20 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D) return false;
      pos += 6;
      continue;
    }
    if (byte < 0x20) return false;
    if (byte < 0x80) {
      ++pos;
      continue;
    }
    // UTF-8 as the parser accepts it (no overlong forms, no surrogates, nothing past U+10FFFF).
    auto next = [&](std::size_t offset, unsigned char low, unsigned char high) {
      return pos + offset < size && in_range(static_cast<unsigned char>(text[pos + offset]), low, high);
    };
    std::size_t length = 0;
    if (in_range(byte, 0xC2, 0xDF)) {
      length = next(1, 0x80, 0xBF) ? 2 : 0;
    } else if (byte == 0xE0) {
      length = next(1, 0xA0, 0xBF) && next(2, 0x80, 0xBF) ? 3 : 0;
    } else if (in_range(byte, 0xE1, 0xEC) || byte == 0xEE || byte == 0xEF) {
      length = next(1, 0x80, 0xBF) && next(2, 0x80, 0xBF) ? 3 : 0;
    } else if (byte == 0xED) {
      length = next(1, 0x80, 0x9F) && next(2, 0x80, 0xBF) ? 3 : 0;
    } else if (byte == 0xF0) {
      length = next(1, 0x90, 0xBF) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
    } else if (in_range(byte, 0xF1, 0xF3)) {
      length = next(1, 0x80, 0xBF) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
    } else if (byte == 0xF4) {
      length = next(1, 0x80, 0x8F) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (length == 0) return false;
    pos += length;
  }
  return false;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// A number at `pos` in the serialiser's form; `pos` ends after it.
bool canonical_number(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t size = text.size();
  const bool negative = text[pos] == '-';
  if (negative) ++pos;
  if (pos >= size || !is_digit(text[pos])) return false;
  const std::size_t digits_start = pos;
  if (text[pos] == '0') {
    ++pos;
  } else {
    while (pos < size && is_digit(text[pos])) ++pos;
  }
  const std::string_view digits = text.substr(digits_start, pos - digits_start);
  bool integer = true;
  if (pos < size && text[pos] == '.') {
    integer = false;
    ++pos;
    if (pos >= size || !is_digit(text[pos])) return false;
    while (pos < size && is_digit(text[pos])) ++pos;
  }
  if (pos < size && (text[pos] == 'e' || text[pos] == 'E')) {
    integer = false;
    ++pos;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= size || !is_digit(text[pos])) return false;
    while (pos < size && is_digit(text[pos])) ++pos;
  }
  const std::string_view number = text.substr(start, pos - start);
  if (integer) {
    // "-0" is read as the integer 0; integers past 64 bits are read as floating point: both are written anew.
    if (negative && digits == "0") return false;
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
  }
  // Floating point: written back the way the serialiser writes this value?
  Json value;
  ParseFailure failure;
  if (!parse_bounded(number, value, failure)) return false;
  return to_json_text(value) == number;
}

bool canonical_literal(std::string_view text, std::size_t& pos) {
  for (std::string_view literal : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
    if (text.substr(pos, literal.size()) == literal) {
      pos += literal.size();
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_canonical(std::string_view text) {
  struct Level {
    bool object;
    std::vector<std::string_view> keys;
  };
  std::vector<Level> open;
  std::size_t pos = 0;
  const std::size_t size = text.size();
  // Reads a key and its colon into the innermost object.
  auto read_key = [&]() {
    if (pos >= size || text[pos] != '"') return false;
    const std::size_t start = pos;
    if (!canonical_string(text, pos)) return false;
    auto& keys = open.back().keys;
    // Written forms are equal exactly when the keys are: a repeated key would be merged by the parser.
    const std::string_view key = text.substr(start, pos - start);
    if (keys.size() >= kMaxCheckedKeys) return false;
    for (std::string_view seen : keys) {
      if (seen == key) return false;
    }
    keys.push_back(key);
    if (pos >= size || text[pos] != ':') return false;
    ++pos;
    return true;
  };
  for (;;) {
    // A value.
    if (pos >= size) return false;
    const char ch = text[pos];
    if (ch == '{' || ch == '[') {
      if (open.size() >= kMaxDepth) return false;
      open.push_back(Level{ch == '{', {}});
      ++pos;
      const char close = ch == '{' ? '}' : ']';
      if (pos < size && text[pos] == close) {
        ++pos;
        open.pop_back();
      } else {
        if (open.back().object && !read_key()) return false;
        continue;
      }
    } else if (ch == '"') {
      if (!canonical_string(text, pos)) return false;
    } else if (ch == '-' || is_digit(ch)) {
      if (!canonical_number(text, pos)) return false;
    } else if (!canonical_literal(text, pos)) {
      return false;
    }
    // After a value: the next one in its container, or the container's end.
    for (;;) {
      if (open.empty()) return pos == size;
      if (pos >= size) return false;
      const char after = text[pos];
      if (after == ',') {
        ++pos;
        if (open.back().object && !read_key()) return false;
        break;
      }
      if (after != (open.back().object ? '}' : ']')) return false;
      ++pos;
      open.pop_back();
    }
  }
}

void append_stored(std::string& out, std::string_view text) {
  if (is_canonical(text)) {
    out.append(text);
  } else {
    out += to_json_text(parse_stored(text));
  }
}

std::size_t depth(const Json& value, std::size_t limit) {
  if (!value.is_structured()) return 0;
  // Each entry: a container and the level it sits at.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
  std::size_t deepest = 0;
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    if (level > deepest) deepest = level;
    if (deepest > limit) return limit + 1;
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, level + 1);
    }
  }
  return deepest;
}

}  // namespace merx::json
