#pragma once

#include "bridge/command_types.hpp"
#include "bridge/worker_pool.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace merx::bridge {

// The answer to one call: the result's JSON text, or the error message (as a JSON string) when !ok.
struct Reply {
  bool ok = false;
  std::string json;
};

using ReplyFn = std::function<void(Reply)>;

class Dispatcher {
 public:
  // Threads for the network commands: enough for every provider call an interface plausibly keeps in flight
  // (image batches, polls, downloads) without a slow provider ever leaving one waiting for a thread; the
  // bound only keeps a runaway page from creating threads without end.
  static constexpr std::size_t kNetworkThreads = 256;
  // Threads for every other asynchronous command.
  static constexpr std::size_t kWorkerThreads = 32;

  // Starts with every command of the contract.
  Dispatcher();
  explicit Dispatcher(std::span<const CommandSpec> commands);

  // Adds a command (replacing one of the same name).
  void add(const CommandSpec& spec);
  bool has(std::string_view name) const;

  // Runs a call. Sync commands run here and answer before this returns; async ones run on the worker pool
  // and answer from a pool thread (the caller hands the reply back to its own thread).
  void dispatch(std::string_view name, const std::string& arguments_json, CommandContext context, ReplyFn reply);

  // Convenience for callers on the command thread and tests: parses nothing, runs a sync command.
  Reply call(std::string_view name, const Json& arguments, CommandContext context = {});

 private:
  std::map<std::string, CommandSpec, std::less<>> commands_;
  std::unique_ptr<WorkerPool> network_pool_;
  std::unique_ptr<WorkerPool> pool_;
};

// Reads a call's argument text: answers the rejection message (invalid JSON, or nesting deeper than
// json::kMaxDepth, naming the argument key it was found under), or nothing and the arguments in `out`.
std::optional<std::string> parse_arguments(std::string_view command, std::string_view arguments_json, Json& out);

// Whether a command waits on a remote server (it then runs on the network pool).
bool is_network_command(std::string_view name);

// Runs a command's handler, turning anything it throws into the error reply.
Reply run_command(const CommandSpec& spec, const Json& arguments, CommandContext& context);

Reply error_reply(const std::string& message);

}  // namespace merx::bridge
