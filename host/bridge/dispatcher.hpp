#pragma once

#include "bridge/command_types.hpp"
#include "bridge/worker_pool.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace merx::bridge {

// The answer to one call: the result's JSON text, or the error message (as a JSON string) when !ok.
struct Reply {
  bool ok = false;
  std::string json;
};

using ReplyFn = std::function<void(Reply)>;

class Dispatcher {
 public:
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
  std::unique_ptr<WorkerPool> pool_;
};

// Runs a command's handler, turning anything it throws into the error reply.
Reply run_command(const CommandSpec& spec, const Json& arguments, CommandContext& context);

Reply error_reply(const std::string& message);

}  // namespace merx::bridge
