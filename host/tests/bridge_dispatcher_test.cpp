#include "bridge/command_contract.gen.hpp"
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace merx {
namespace {
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::CommandLane;
using bridge::CommandMode;
using bridge::CommandResult;
using bridge::CommandSpec;
using bridge::Dispatcher;
using bridge::Reply;

std::atomic<int> g_echo_runs{0};

CommandResult echo(bridge::CommandContext&, const bridge::Args& args) {
  ++g_echo_runs;
  Json out = Json::object();
  out["name"] = args.string("name");
  out["count"] = args.optional_integer("count").value_or(-1);
  out["flag"] = args.optional_boolean("flag").has_value();
  return out;
}

const ArgSpec kEchoArgs[] = {
    {"name", ArgType::String, false}, {"count", ArgType::Integer, true},     {"flag", ArgType::Boolean, true},
    {"bytes", ArgType::Bytes, true},  {"names", ArgType::StringArray, true},
};

CommandResult explode(bridge::CommandContext&, const bridge::Args&) { throw std::runtime_error("boom"); }

Reply call(Dispatcher& dispatcher, const char* name, const std::string& args) {
  Reply answer;
  dispatcher.dispatch(name, args, {}, [&](Reply reply) { answer = std::move(reply); });
  return answer;
}

std::string error_text(const Reply& reply) { return Json::parse(reply.json).get<std::string>(); }

TEST(BridgeDispatcher, ArgumentsAreCheckedBeforeTheCommandRuns) {
  Dispatcher dispatcher(std::span<const CommandSpec>{});
  dispatcher.add(CommandSpec{"echo", CommandMode::Sync, kEchoArgs, &echo});
  const struct {
    const char* args;
    bool ok;
    const char* expected;  // the result JSON, or the error text
  } cases[] = {
      {R"({"name":"a"})", true, R"({"name":"a","count":-1,"flag":false})"},
      {R"({"name":"a","count":null,"flag":null})", true, R"({"name":"a","count":-1,"flag":false})"},
      {R"({"name":"a","unknownKey":{"x":1},"count":3})", true, R"({"name":"a","count":3,"flag":false})"},
      {R"({"name":"a","count":4.0})", true, R"({"name":"a","count":4,"flag":false})"},
      {R"({})", false, "invalid args `name` for command `echo`: missing required key name"},
      {R"({"name":null})", false, "invalid args `name` for command `echo`: missing required key name"},
      {R"({"name":1})", false,
       "invalid args `name` for command `echo`: invalid type: expected a string, found integer"},
      {R"({"name":"a","count":"3"})", false,
       "invalid args `count` for command `echo`: invalid type: expected an integer, found string"},
      {R"({"name":"a","count":1.5})", false,
       "invalid args `count` for command `echo`: invalid type: expected an integer, found number"},
      {R"({"name":"a","bytes":[0,255,256]})", false,
       "invalid args `bytes` for command `echo`: invalid type: expected an array of bytes (integers 0-255), found "
       "array"},
      {R"({"name":"a","names":["x",2]})", false,
       "invalid args `names` for command `echo`: invalid type: expected an array of strings, found array"},
      {R"([1,2])", false, "invalid args for command `echo`: arguments must be a JSON object"},
      {R"({"name":)", false, "invalid args for command `echo`: arguments are not valid JSON"},
  };
  for (const auto& c : cases) {
    const int runs_before = g_echo_runs;
    const Reply reply = call(dispatcher, "echo", c.args);
    EXPECT_EQ(reply.ok, c.ok) << c.args;
    if (c.ok) {
      EXPECT_EQ(reply.json, c.expected) << c.args;
      EXPECT_EQ(g_echo_runs, runs_before + 1);
    } else {
      EXPECT_EQ(error_text(reply), c.expected) << c.args;
      EXPECT_EQ(g_echo_runs, runs_before) << "a rejected call must not run: " << c.args;
    }
  }
}

TEST(BridgeDispatcher, UnknownCommandsAndThrowingCommandsAnswerErrors) {
  Dispatcher dispatcher;
  const Reply unknown = call(dispatcher, "drop_all_tables", "{}");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(error_text(unknown), "command drop_all_tables not found");
  EXPECT_FALSE(dispatcher.has("INIT_APP_STORAGE"));  // exact names only

  dispatcher.add(CommandSpec{"explode", CommandMode::Sync, {}, &explode});
  const Reply thrown = call(dispatcher, "explode", "{}");
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(error_text(thrown), "explode 执行失败：boom");
}

TEST(BridgeDispatcher, ContractCommandsAreAllRegistered) {
  Dispatcher dispatcher;
  std::set<std::string> names;
  for (const auto& spec : bridge::contract_commands()) {
    EXPECT_TRUE(dispatcher.has(spec.name)) << spec.name;
    EXPECT_NE(spec.handler, nullptr) << spec.name;
    EXPECT_TRUE(names.insert(std::string(spec.name)).second) << "declared twice: " << spec.name;
  }
  EXPECT_TRUE(names.count("init_app_storage"));
  EXPECT_TRUE(names.count("open_external_url"));
}

// A gate the slow async test command waits on, so the test decides when the slow work ends.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  int waiting = 0;
};
Gate* g_gate = nullptr;

CommandResult slow(bridge::CommandContext&, const bridge::Args& args) {
  std::unique_lock lock(g_gate->mutex);
  ++g_gate->waiting;
  g_gate->opened_cv.notify_all();
  g_gate->opened_cv.wait(lock, [] { return g_gate->opened; });
  return Json(args.integer("n"));
}
const ArgSpec kSlowArgs[] = {{"n", ArgType::Integer, false}};

TEST(BridgeDispatcher, AsyncCommandsOverlapAndNeverHoldUpSyncOnes) {
  Gate gate;
  g_gate = &gate;
  Dispatcher dispatcher(std::span<const CommandSpec>{});
  dispatcher.add(CommandSpec{"slow", CommandMode::Async, kSlowArgs, &slow});
  dispatcher.add(CommandSpec{"echo", CommandMode::Sync, kEchoArgs, &echo});

  std::vector<std::promise<Reply>> promises(4);
  std::vector<std::future<Reply>> answers;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(promises[i].get_future());
    dispatcher.dispatch("slow", "{\"n\":" + std::to_string(i) + "}", {},
                        [&promises, i](Reply reply) { promises[i].set_value(std::move(reply)); });
  }
  {  // All four are running at the same time: none waits for another to finish.
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(gate.opened_cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate.waiting == 4; }));
  }
  // A sync command answers while the four are still in flight.
  const Reply sync = call(dispatcher, "echo", R"({"name":"now"})");
  EXPECT_TRUE(sync.ok);
  for (auto& answer : answers) {
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  }
  {
    std::lock_guard lock(gate.mutex);
    gate.opened = true;
  }
  gate.opened_cv.notify_all();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Reply reply = answers[i].get();
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, std::to_string(i));
  }
  // Bad arguments to an async command are rejected at once, without queuing work.
  const Reply rejected = call(dispatcher, "slow", "{}");
  EXPECT_FALSE(rejected.ok);
  EXPECT_EQ(error_text(rejected), "invalid args `n` for command `slow`: missing required key n");
  g_gate = nullptr;
}

// The lane test's commands: each notes where and in which order it ran; "hold" waits until released.
struct LaneLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> ran;  // name:n in the order the commands ran
  std::thread::id main_thread;
  bool on_main_elsewhere = false;  // a window command that ran off the main thread
  std::vector<std::int64_t> queries_off_main;
  bool released = false;
};
LaneLog* g_lane = nullptr;

CommandResult lane_step(const char* name, const bridge::Args& args) {
  std::unique_lock lock(g_lane->mutex);
  if (std::string(name) == "hold") g_lane->changed.wait(lock, [] { return g_lane->released; });
  if (std::string(name) == "reveal_path" && std::this_thread::get_id() != g_lane->main_thread) {
    g_lane->on_main_elsewhere = true;
  }
  g_lane->ran.push_back(std::string(name) + ":" + std::to_string(args.integer("n")));
  g_lane->changed.notify_all();
  return Json(args.integer("n"));
}
CommandResult lane_hold(bridge::CommandContext&, const bridge::Args& args) { return lane_step("hold", args); }
CommandResult lane_store(bridge::CommandContext&, const bridge::Args& args) { return lane_step("store", args); }
CommandResult lane_window(bridge::CommandContext&, const bridge::Args& args) { return lane_step("reveal_path", args); }
CommandResult lane_query(bridge::CommandContext&, const bridge::Args& args) {
  {
    std::lock_guard lock(g_lane->mutex);
    if (std::this_thread::get_id() != g_lane->main_thread) g_lane->queries_off_main.push_back(args.integer("n"));
  }
  return lane_step("query_runtime_records", args);
}

TEST(BridgeDispatcher, TheCommandLaneKeepsSyncOrderOffTheCallersThread) {
  LaneLog log;
  log.main_thread = std::this_thread::get_id();
  g_lane = &log;
  // The test thread plays the windows' thread: posted jobs run when it drains them.
  std::mutex posted_mutex;
  std::vector<std::function<void()>> posted;
  auto drain = [&] {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(posted_mutex);
      jobs.swap(posted);
    }
    for (auto& job : jobs) job();
    return !jobs.empty();
  };
  std::vector<Reply> replies;
  std::mutex replies_mutex;
  {
    Dispatcher dispatcher(std::span<const CommandSpec>{});
    dispatcher.add(CommandSpec{"hold", CommandMode::Sync, kSlowArgs, &lane_hold});
    dispatcher.add(CommandSpec{"store", CommandMode::Sync, kSlowArgs, &lane_store});
    dispatcher.add(CommandSpec{"reveal_path", CommandMode::Sync, kSlowArgs, &lane_window, CommandLane::Main});
    dispatcher.add(CommandSpec{"query_runtime_records", CommandMode::Sync, kSlowArgs, &lane_query, CommandLane::Quick});
    dispatcher.add(CommandSpec{"run_storage_cleanup", CommandMode::Sync, kSlowArgs, &lane_hold, CommandLane::Upkeep});
    dispatcher.start_command_lane([&](std::function<void()> job) {
      std::lock_guard lock(posted_mutex);
      posted.push_back(std::move(job));
    });
    // With nothing on the lane, a window command runs at once on the calling thread.
    dispatcher.dispatch("reveal_path", R"({"n":-1})", {}, [&](Reply reply) { EXPECT_EQ(reply.json, "-1"); });
    // So does a page read without search text; a search, which may scan a whole table, goes to the lane.
    dispatcher.dispatch("query_runtime_records", R"({"n":-2,"options":{"query":""}})", {}, [](Reply) {});
    std::promise<void> searched;
    dispatcher.dispatch("query_runtime_records", R"({"n":-3,"options":{"query":"网关"}})", {},
                        [&](Reply) { searched.set_value(); });
    ASSERT_EQ(searched.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    {
      std::lock_guard lock(log.mutex);
      ASSERT_EQ(log.ran,
                (std::vector<std::string>{"reveal_path:-1", "query_runtime_records:-2", "query_runtime_records:-3"}));
      EXPECT_EQ(log.queries_off_main, std::vector<std::int64_t>{-3});
      log.ran.clear();
    }
    // The storage cleanup runs beside the lane: while it is held, lane commands still run and answer.
    std::promise<void> cleaned;
    dispatcher.dispatch("run_storage_cleanup", R"({"n":-4})", {}, [&](Reply) { cleaned.set_value(); });
    std::promise<void> stored;
    dispatcher.dispatch("store", R"({"n":-5})", {}, [&](Reply) { stored.set_value(); });
    ASSERT_EQ(stored.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    {
      std::lock_guard lock(log.mutex);
      ASSERT_EQ(log.ran, std::vector<std::string>{"store:-5"});
      log.ran.clear();
      log.released = true;
    }
    log.changed.notify_all();
    ASSERT_EQ(cleaned.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    {
      std::lock_guard lock(log.mutex);
      ASSERT_EQ(log.ran, std::vector<std::string>{"hold:-4"});
      log.ran.clear();
      log.released = false;
    }
    const char* order[] = {"hold", "reveal_path", "store", "store"};
    for (int i = 0; i < 4; ++i) {
      dispatcher.dispatch(order[i], "{\"n\":" + std::to_string(i) + "}", {}, [&](Reply reply) {
        std::lock_guard lock(replies_mutex);
        replies.push_back(std::move(reply));
      });
    }
    // Every dispatch returned while the first command still holds the lane.
    {
      std::lock_guard lock(log.mutex);
      EXPECT_TRUE(log.ran.empty());
      log.released = true;
    }
    log.changed.notify_all();
    // The window command waits for the windows' thread, and the commands after it wait for the window command.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      drain();
      std::lock_guard lock(replies_mutex);
      if (replies.size() == 4 || std::chrono::steady_clock::now() > deadline) break;
    }
    {
      std::lock_guard lock(log.mutex);
      EXPECT_EQ(log.ran, (std::vector<std::string>{"hold:0", "reveal_path:1", "store:2", "store:3"}));
      EXPECT_FALSE(log.on_main_elsewhere);
    }
    ASSERT_EQ(replies.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(replies[i].json, std::to_string(i));

    // At shut-down a window command queued behind another answers an error instead of waiting for the windows'
    // thread, and the job posted for it no longer runs the command.
    {
      std::lock_guard lock(log.mutex);
      log.released = false;
    }
    const std::pair<const char*, const char*> calls[] = {{"hold", R"({"n":8})"}, {"reveal_path", R"({"n":9})"}};
    for (const auto& [name, args] : calls) {
      dispatcher.dispatch(name, args, {}, [&](Reply reply) {
        std::lock_guard lock(replies_mutex);
        replies.push_back(std::move(reply));
      });
    }
    dispatcher.shut_down();
    {
      std::lock_guard lock(log.mutex);
      log.released = true;
    }
    log.changed.notify_all();
  }
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[4].json, "8");
  EXPECT_FALSE(replies[5].ok);
  EXPECT_EQ(error_text(replies[5]), "程序正在退出，命令未执行");
  EXPECT_TRUE(drain());
  EXPECT_EQ(log.ran, (std::vector<std::string>{"hold:0", "reveal_path:1", "store:2", "store:3", "hold:8"}));
  g_lane = nullptr;
}

// Where a command runs comes from its spec alone: a command of any name declared for the windows' thread is
// posted there, and one declared quick runs on the calling thread while the lane is idle.
TEST(BridgeDispatcher, EachCommandRunsWhereItsSpecDeclares) {
  LaneLog log;
  log.main_thread = std::this_thread::get_id();
  g_lane = &log;
  std::mutex posted_mutex;
  std::vector<std::function<void()>> posted;
  {
    Dispatcher dispatcher(std::span<const CommandSpec>{});
    dispatcher.add(CommandSpec{"hold", CommandMode::Sync, kSlowArgs, &lane_hold});
    // Named like no contract command, so nothing but the declared lane can send it to the windows' thread (its
    // handler logs itself as reveal_path).
    dispatcher.add(CommandSpec{"focus_pane", CommandMode::Sync, kSlowArgs, &lane_window, CommandLane::Main});
    dispatcher.add(CommandSpec{"store", CommandMode::Sync, kSlowArgs, &lane_store, CommandLane::Quick});
    dispatcher.start_command_lane([&](std::function<void()> job) {
      std::lock_guard lock(posted_mutex);
      posted.push_back(std::move(job));
    });
    // A quick command with nothing on the lane answers before dispatch returns.
    bool answered = false;
    dispatcher.dispatch("store", R"({"n":1})", {}, [&](Reply reply) { answered = reply.ok; });
    EXPECT_TRUE(answered);
    // Behind a held command, the main-lane command waits for the posted job and runs when the windows' thread
    // drains it.
    std::promise<Reply> window_reply;
    dispatcher.dispatch("hold", R"({"n":2})", {}, [](Reply) {});
    dispatcher.dispatch("focus_pane", R"({"n":3})", {}, [&](Reply reply) { window_reply.set_value(reply); });
    {
      std::lock_guard lock(log.mutex);
      log.released = true;
    }
    log.changed.notify_all();
    auto future = window_reply.get_future();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t jobs_run = 0;
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
      std::vector<std::function<void()>> jobs;
      {
        std::lock_guard lock(posted_mutex);
        jobs.swap(posted);
      }
      for (auto& job : jobs) job();
      jobs_run += jobs.size();
    }
    ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(future.get().json, "3");
    EXPECT_EQ(jobs_run, 1u);
    std::lock_guard lock(log.mutex);
    EXPECT_FALSE(log.on_main_elsewhere);
    EXPECT_EQ(log.ran, (std::vector<std::string>{"store:1", "hold:2", "reveal_path:3"}));
  }
  g_lane = nullptr;
}

// The contract's declarations reach the generated table.
TEST(BridgeDispatcher, TheContractTableCarriesEachCommandsLane) {
  const struct {
    const char* name;
    CommandMode mode;
    CommandLane lane;
  } cases[] = {
      {"reveal_path", CommandMode::Sync, CommandLane::Main},
      {"open_tool_window", CommandMode::Sync, CommandLane::Main},
      {"has_provider_key", CommandMode::Sync, CommandLane::Main},
      {"run_storage_cleanup", CommandMode::Sync, CommandLane::Upkeep},
      {"get_storage_usage", CommandMode::Sync, CommandLane::Upkeep},
      {"query_runtime_records", CommandMode::Sync, CommandLane::Quick},
      {"init_app_storage", CommandMode::Sync, CommandLane::Quick},
      {"save_state", CommandMode::Sync, CommandLane::Default},
      {"provider_request", CommandMode::Async, CommandLane::Network},
      {"download_remote_asset", CommandMode::Async, CommandLane::Network},
  };
  const auto table = bridge::contract_commands();
  for (const auto& expected : cases) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const CommandSpec& spec) { return spec.name == expected.name; });
    ASSERT_NE(it, table.end()) << expected.name;
    EXPECT_EQ(it->mode, expected.mode) << expected.name;
    EXPECT_EQ(it->lane, expected.lane) << expected.name;
  }
  // Only sync commands have the lanes beside the ordered one, and only async ones the network pool.
  for (const auto& spec : table) {
    if (spec.mode == CommandMode::Async) {
      EXPECT_TRUE(spec.lane == CommandLane::Default || spec.lane == CommandLane::Network) << spec.name;
    } else {
      EXPECT_NE(spec.lane, CommandLane::Network) << spec.name;
    }
  }
}

}  // namespace
}  // namespace merx
