#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace merx {

// Field order of host answers is fixed, so every document keeps insertion order.
using Json = nlohmann::ordered_json;

// Serialises without throwing on invalid UTF-8 (replaced by U+FFFD).
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace merx
