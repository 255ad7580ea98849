// libFuzzer target for the dispatcher's argument handling: the first byte picks a command of the contract,
// the rest is the argument text a page would send. The text goes through what the dispatcher does before a
// handler runs (bounded parse, the argument checks) and then through every accessor a handler would use.
// Handlers themselves are not run: they touch the database, the credential store and the network.
#include "bridge/command_contract.gen.hpp"
#include "bridge/dispatcher.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using merx::Json;
using merx::bridge::ArgType;

void read_argument(const merx::bridge::Args& args, const merx::bridge::ArgSpec& arg) {
  switch (arg.type) {
    case ArgType::String: {
      const auto value = args.optional_string(arg.key);
      // A path holding a NUL must have been refused by the checks.
      if (value && merx::bridge::is_path_argument(arg.key) && merx::paths::has_nul(*value)) __builtin_trap();
      break;
    }
    case ArgType::Boolean:
      (void)args.optional_boolean(arg.key);
      break;
    case ArgType::Integer:
      (void)args.optional_integer(arg.key);
      break;
    case ArgType::Number:
      if (args.has(arg.key)) (void)args.number(arg.key);
      break;
    case ArgType::StringArray:
      if (args.has(arg.key)) (void)args.strings(arg.key);
      break;
    case ArgType::Bytes:
      if (args.has(arg.key)) (void)args.bytes(arg.key);
      break;
    case ArgType::Object:
    case ArgType::Array:
    case ArgType::Any:
      (void)merx::to_json_text(args.value(arg.key));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto commands = merx::bridge::contract_commands();
  const auto& spec = commands[data[0] % commands.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Json arguments;
  if (merx::bridge::parse_arguments(spec.name, text, arguments)) return 0;
  // Whatever was accepted is within the depth every later copy and serialisation relies on.
  if (merx::json::depth(arguments) > merx::json::kMaxDepth) __builtin_trap();
  (void)merx::to_json_text(arguments);
  if (merx::bridge::check_arguments(spec, arguments)) return 0;

  const merx::bridge::Args args(arguments.is_null() ? Json::object() : arguments);
  for (const auto& arg : spec.args) {
    try {
      read_argument(args, arg);
    } catch (const merx::bridge::ArgumentError&) {
      // A content error the dispatcher turns into its argument message.
    }
  }
  return 0;
}
