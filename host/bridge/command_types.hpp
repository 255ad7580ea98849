#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace merx::platform {
class Platform;
class WindowSystem;
}  // namespace merx::platform

namespace merx::store {
class Store;
}  // namespace merx::store

namespace merx::bridge {

enum class CommandMode { Sync, Async };

// Where a command runs, as the contract declares it.
enum class CommandLane {
  // Sync: the ordered command lane, one at a time in the order the calls came. Async: the worker pool.
  Default,
  // Sync commands that open dialogs, touch windows or hand work to the desktop: the windows' thread, still in
  // the lane's order.
  Main,
  // Sync commands that walk whole folders or tables for upkeep. They take seconds on a large workspace and
  // nothing depends on their place in the order (their callers wait for their answers), so they run beside the
  // lane, on the worker pool, rather than hold every other command back.
  Upkeep,
  // Sync commands that only read and answer within a few milliseconds (the start-up's commands among them).
  // With nothing else on the lane they run on the calling thread, which spares the call two thread hops.
  Quick,
  // Async commands that wait on a remote server. They run on a pool of their own, so however many of them a
  // slow provider holds up, the other asynchronous commands still find a thread.
  Network,
};
enum class ArgType { String, Boolean, Integer, Number, Object, Array, StringArray, Bytes, Any };

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional;
};

// Raised when an argument's content is unusable; the dispatcher turns it into the argument message.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(std::string key, const std::string& detail) : std::runtime_error(detail), key_(std::move(key)) {}
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// The arguments of one call, already checked against the command's declared keys and types.
class Args {
 public:
  explicit Args(Json object) : object_(std::move(object)) {}

  std::string string(std::string_view key) const;
  // Absent and null read alike.
  std::optional<std::string> optional_string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  double number(std::string_view key) const;
  std::vector<std::string> strings(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  // Objects, arrays and "any" values; null when absent.
  const Json& value(std::string_view key) const;
  bool has(std::string_view key) const;

 private:
  const Json* find(std::string_view key) const;
  Json object_;
};

// What a command may use besides its arguments.
struct CommandContext {
  platform::Platform* platform = nullptr;
  std::string window_label;  // the calling window
  platform::WindowSystem* windows = nullptr;
  // The runtime store; the dispatcher puts in its own.
  store::Store* store = nullptr;

  // The store, or an exception (answered as the command's error) when a caller left it out.
  store::Store& runtime_store() const;
};

using CommandResult = Result<Json>;

// A result whose JSON text is already written (stored documents passed through unchanged). It travels as a
// binary value, which no parsed JSON can hold, and the dispatcher answers its bytes as they are.
Json json_text_result(std::string_view text);
// The reply text of a result: the bytes of a json_text_result, else the value serialised.
std::string result_text(const Json& value);
using CommandHandler = CommandResult (*)(CommandContext& context, const Args& args);

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  std::span<const ArgSpec> args;
  CommandHandler handler;
  CommandLane lane = CommandLane::Default;
};

// Checks `arguments` against the declared keys; unknown keys are ignored, null counts as omitted.
// Path arguments (see is_path_argument) holding a NUL character are refused here, for every command at once.
// Answers the rejection message, or nothing when the call may run.
std::optional<std::string> check_arguments(const CommandSpec& spec, const Json& arguments);

// Whether an argument names a local path, by the contract's naming rule: the key is "path" or "paths", or
// ends in "Path", "Paths", "Dir" or "Dirs" (filePath, rootDir, workspaceDir, sourceWorkspaceDir, ...).
bool is_path_argument(std::string_view key);

inline constexpr const char* kNulInPath = "invalid value: a path must not contain a NUL character";

std::string argument_error_message(std::string_view command, std::string_view key, std::string_view detail);

}  // namespace merx::bridge
