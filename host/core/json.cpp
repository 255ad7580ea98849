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
