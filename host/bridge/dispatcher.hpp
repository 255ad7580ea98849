#pragma once

#include "bridge/command_types.hpp"
#include "bridge/worker_pool.hpp"
#include "store/runtime_db.hpp"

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

  // Starts with every command of the contract, and the store of the desktop's data folder (opened on first use).
  Dispatcher();
  explicit Dispatcher(std::span<const CommandSpec> commands);
  // Every command of the contract, on the given store.
  explicit Dispatcher(store::Store store);
  Dispatcher(store::Store store, std::span<const CommandSpec> commands);

  // The store every command's context carries.
  store::Store& store() { return store_; }

  // Adds a command (replacing one of the same name).
  void add(const CommandSpec& spec);
  bool has(std::string_view name) const;

  // Runs a call. Sync commands run one at a time in the order they came: here, answering before this returns,
  // or on the command lane once it is started (then the upkeep commands run on the worker pool); each command's
  // CommandLane says where it goes. Async ones run on the worker pool and answer from a pool thread (the caller hands
  // the reply back to its own thread).
  void dispatch(std::string_view name, const std::string& arguments_json, CommandContext context, ReplyFn reply);

  // Hands a job to the thread that owns the windows; the job runs later on that thread.
  using MainThreadPost = std::function<void(std::function<void()>)>;
  // From now on sync commands run on a thread of their own (the lane), still one at a time and in order, so a
  // long database read or directory walk does not hold up the windows' event loop or the delivery of answers
  // already given. The commands that work with windows, dialogs or the desktop still run on the windows' thread:
  // the lane posts them there and waits for them, which keeps the order.
  void start_command_lane(MainThreadPost post_to_main);
  // Runs work on the lane ahead of the commands dispatched after it (inline without a lane).
  void run_on_lane(std::function<void()> work);
  // Stops taking lane work to the windows' thread (a lane call waiting for it answers an error) and waits for
  // the lane's current command. Called before the windows go away.
  void shut_down();
  ~Dispatcher();

  // Convenience for callers on the command thread and tests: parses nothing, runs a sync command.
  Reply call(std::string_view name, const Json& arguments, CommandContext context = {});

 private:
  // First, so that it outlives the threads that run commands on it.
  store::Store store_;
  std::map<std::string, CommandSpec, std::less<>> commands_;
  std::unique_ptr<WorkerPool> network_pool_;
  std::unique_ptr<WorkerPool> pool_;
  struct Lane;
  std::shared_ptr<Lane> lane_;
  std::unique_ptr<WorkerPool> lane_thread_;
};

// Reads a call's argument text: answers the rejection message (invalid JSON, or nesting deeper than
// json::kMaxDepth, naming the argument key it was found under), or nothing and the arguments in `out`.
std::optional<std::string> parse_arguments(std::string_view command, std::string_view arguments_json, Json& out);

// Runs a command's handler, turning anything it throws into the error reply.
Reply run_command(const CommandSpec& spec, const Json& arguments, CommandContext& context);

Reply error_reply(const std::string& message);

}  // namespace merx::bridge
