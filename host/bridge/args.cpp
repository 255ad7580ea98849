#include "bridge/command_types.hpp"

#include "core/paths.hpp"

#include <cmath>
#include <limits>

namespace merx::bridge {
namespace {

std::string_view json_kind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "number";
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    default:
      return "value";
  }
}

std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "a string";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Integer:
      return "an integer";
    case ArgType::Number:
      return "a number";
    case ArgType::Object:
      return "an object";
    case ArgType::Array:
      return "an array";
    case ArgType::StringArray:
      return "an array of strings";
    case ArgType::Bytes:
      return "an array of bytes (integers 0-255)";
    case ArgType::Any:
      return "a value";
  }
  return "a value";
}

bool is_integral(const Json& value) {
  if (value.is_number_integer()) return true;
  if (!value.is_number_float()) return false;
  const double number = value.get<double>();
  return std::isfinite(number) && std::trunc(number) == number &&
         std::fabs(number) <= static_cast<double>(std::numeric_limits<std::int64_t>::max());
}

bool matches(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::String:
      return value.is_string();
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::Integer:
      return is_integral(value);
    case ArgType::Number:
      return value.is_number();
    case ArgType::Object:
      return value.is_object();
    case ArgType::Array:
      return value.is_array();
    case ArgType::StringArray:
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!item.is_string()) return false;
      }
      return true;
    case ArgType::Bytes:
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!is_integral(item)) return false;
        const double byte = item.get<double>();
        if (byte < 0 || byte > 255) return false;
      }
      return true;
    case ArgType::Any:
      return true;
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A path argument holding a NUL names no file: the system would read it only up to the NUL.
bool holds_unusable_path(const Json& value) {
  if (value.is_string()) return paths::has_nul(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& item : value) {
      if (item.is_string() && paths::has_nul(item.get_ref<const std::string&>())) return true;
    }
  }
  return false;
}

[[noreturn]] void missing(std::string_view key) {
  throw ArgumentError(std::string(key), "missing required key " + std::string(key));
}

}  // namespace

std::string argument_error_message(std::string_view command, std::string_view key, std::string_view detail) {
  std::string message = "invalid args `";
  message.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return message;
}

bool is_path_argument(std::string_view key) {
  return key == "path" || key == "paths" || ends_with(key, "Path") || ends_with(key, "Paths") ||
         ends_with(key, "Dir") || ends_with(key, "Dirs");
}

store::Store& CommandContext::runtime_store() const {
  if (store == nullptr) throw std::logic_error("运行时存储未就绪");
  return *store;
}

std::optional<std::string> check_arguments(const CommandSpec& spec, const Json& arguments) {
  if (!arguments.is_null() && !arguments.is_object()) {
    return "invalid args for command `" + std::string(spec.name) + "`: arguments must be a JSON object";
  }
  for (const ArgSpec& arg : spec.args) {
    const Json* value = nullptr;
    if (arguments.is_object()) {
      const auto it = arguments.find(std::string(arg.key));
      if (it != arguments.end()) value = &*it;
    }
    if (value == nullptr || value->is_null()) {
      if (arg.optional) continue;
      return argument_error_message(spec.name, arg.key, "missing required key " + std::string(arg.key));
    }
    if (!matches(arg.type, *value)) {
      return argument_error_message(
          spec.name, arg.key,
          "invalid type: expected " + std::string(type_name(arg.type)) + ", found " + std::string(json_kind(*value)));
    }
    if (is_path_argument(arg.key) && holds_unusable_path(*value)) {
      return argument_error_message(spec.name, arg.key, kNulInPath);
    }
  }
  return std::nullopt;
}

const Json* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(std::string(key));
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool Args::has(std::string_view key) const { return find(key) != nullptr; }

std::string Args::string(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_string()) missing(key);
  return value->get<std::string>();
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw ArgumentError(std::string(key), "invalid type: expected a string");
  return value->get<std::string>();
}

bool Args::boolean(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_boolean()) missing(key);
  return value->get<bool>();
}

std::optional<bool> Args::optional_boolean(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) throw ArgumentError(std::string(key), "invalid type: expected a boolean");
  return value->get<bool>();
}

std::int64_t Args::integer(std::string_view key) const {
  const auto value = optional_integer(key);
  if (!value) missing(key);
  return *value;
}

std::optional<std::int64_t> Args::optional_integer(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!is_integral(*value)) throw ArgumentError(std::string(key), "invalid type: expected an integer");
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw ArgumentError(std::string(key), "integer out of range");
  }
  return value->is_number_float() ? static_cast<std::int64_t>(value->get<double>()) : value->get<std::int64_t>();
}

double Args::number(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_number()) missing(key);
  return value->get<double>();
}

std::vector<std::string> Args::strings(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_array()) missing(key);
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    if (!item.is_string()) throw ArgumentError(std::string(key), "invalid type: expected an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_array()) missing(key);
  std::vector<std::uint8_t> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    if (!matches(ArgType::Integer, item)) throw ArgumentError(std::string(key), "invalid type: expected bytes");
    const double byte = item.get<double>();
    if (byte < 0 || byte > 255) throw ArgumentError(std::string(key), "invalid value: byte out of range");
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  return out;
}

const Json& Args::value(std::string_view key) const {
  static const Json null_value;
  const Json* value = find(key);
  return value == nullptr ? null_value : *value;
}

}  // namespace merx::bridge
