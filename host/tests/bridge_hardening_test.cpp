// What a page, a file or a slow provider sends must neither crash nor hang the host.
#include "bridge/command_contract.gen.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/new_window.hpp"
#include "core/json.hpp"
#include "files/file_queries.hpp"
#include "providers/http_relay.hpp"
#include "providers/key_store.hpp"
#include "providers/secret_service.hpp"
#include "support/loopback_http_server.hpp"
#include "support/provider_keys.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

namespace merx {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bridge::Dispatcher;
using bridge::Reply;

// Turns the callback-style dispatch into a blocking call, which the tests need to check replies in
// order. The callback holds a reference to the local promise, so returning after a timeout would
// let a late reply write to a destroyed object. Ending the process avoids that and also skips
// destructors that might wait for the stuck call.
Reply dispatch_now(Dispatcher& dispatcher, const std::string& name, const std::string& args) {
  std::promise<Reply> promise;
  auto answer = promise.get_future();
  dispatcher.dispatch(name, args, {}, [&promise](Reply reply) { promise.set_value(std::move(reply)); });
  if (answer.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    std::_Exit(1);  // the call is stuck inside the host; nothing sensible is left to test
  }
  return answer.get();
}

// An error reply carries its message as a JSON string, quotes and escapes included, so it is
// parsed before it is compared. A reply holding anything but a string throws here.
std::string error_text(const Reply& reply) { return Json::parse(reply.json).get<std::string>(); }

// Puts nothing between the two halves: depth 3 with square brackets gives "[[[]]]", and depth 0
// gives an empty text, which is not JSON.
std::string nested(std::size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

// "[[[...]]]" or {"a":{"a":...{}}} of the given depth.
std::string deep_value(std::size_t depth, bool objects) {
  if (!objects) return nested(depth, '[', ']');
  std::string text;
  text.reserve(depth * 6);
  // The innermost {} is itself one level, so only depth - 1 wrappers are added: depth 3 gives
  // {"a":{"a":{}}}. A wrapper costs five characters in front and one behind, hence the six per
  // level reserved above. The depth must be at least 1, since depth - 1 would wrap around at 0.
  for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
  text += "{}";
  text.append(depth - 1, '}');
  return text;
}

// Code that recurses once per level could run out of stack at these depths, so the refusal has to
// come as an ordinary error reply. The key in the message is the top-level argument, however far
// inside it the deep part starts: a deep "metadata" inside a log entry is reported as `entries`.
TEST(BridgeHardening, DeeplyNestedArgumentsAreRefusedNamingTheKey) {
  testing::TempHome env;
  Dispatcher dispatcher;
  struct Case {
    const char* command;
    const char* key;
    std::string prefix;  // the arguments before the deep value
    std::string suffix;  // and after it
    std::size_t depth;
    bool objects;
  };
  const Case cases[] = {
      {"append_runtime_logs", "entries", R"({"entries":)", "}", 100'000, false},
      {"append_runtime_logs", "entries", R"({"entries":[{"id":"log_1","metadata":)", "}]}", 1'000'000, false},
      {"upsert_runtime_record", "payload", R"({"kind":"task","payload":{"id":"task_1","metadata":)", "}}", 100'000,
       true},
      {"save_state", "state", R"({"state":{"providers":[)", "]}}", 100'000, false},
      {"query_runtime_records", "options", R"({"options":{"kind":"task","filter":)", "}}", 100'000, true},
      {"count_runtime_records", "options", R"({"options":)", "}", 1'000'000, false},
      {"prune_runtime_logs", "options", R"({"options":{"x":)", "}}", 100'000, false},
      {"provider_request", "body", R"({"keyRef":"k","url":"http://127.0.0.1:9/","method":"POST","body":)", "}", 100'000,
       true},
      {"provider_request", "body", R"({"keyRef":"k","url":"http://127.0.0.1:9/","method":"POST","body":)", "}",
       1'000'000, false},
      // An unknown key is read too, so it must be bounded as well.
      {"init_app_storage", "extra", R"({"extra":)", "}", 1'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " depth " + std::to_string(c.depth));
    // The arguments are joined as text, so the test itself never has to build or destroy a Json
    // value of this depth.
    const Reply reply = dispatch_now(dispatcher, c.command, c.prefix + deep_value(c.depth, c.objects) + c.suffix);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(error_text(reply), "invalid args `" + std::string(c.key) + "` for command `" + c.command +
                                     "`: nesting deeper than 512 levels");
  }
  // Arguments that are not an object cannot name a key.
  const Reply array = dispatch_now(dispatcher, "init_app_storage", nested(100'000, '[', ']'));
  EXPECT_EQ(error_text(array), "invalid args for command `init_app_storage`: nesting deeper than 512 levels");
}

// Pins the limit from both sides, counted over the whole arguments text and not per argument. With
// 512 levels, two objects around 510 arrays are accepted, and two objects around 511 arrays make
// 513 and are refused.
TEST(BridgeHardening, NestingUpToTheLimitIsReadAndStored) {
  testing::TempHome env;
  Dispatcher dispatcher;
  ASSERT_TRUE(dispatcher.call("init_app_storage", Json::object()).ok);
  // The arguments object is level 1, the payload level 2, metadata level 3.
  const std::string at_limit = R"({"kind":"task","payload":{"id":"task_deep","status":"queued","metadata":)" +
                               deep_value(json::kMaxDepth - 2, false) + "}}";
  const Reply stored = dispatch_now(dispatcher, "upsert_runtime_record", at_limit);
  ASSERT_TRUE(stored.ok) << stored.json;
  // Reading the record back matters as much as storing it: a value accepted at the limit must not
  // become unreadable once it is wrapped in a query answer.
  const Reply listed = dispatch_now(dispatcher, "query_runtime_records", R"({"options":{"kind":"task"}})");
  ASSERT_TRUE(listed.ok) << listed.json;
  EXPECT_NE(listed.json.find("task_deep"), std::string::npos);

  const std::string over =
      R"({"kind":"task","payload":{"id":"task_deeper","metadata":)" + deep_value(json::kMaxDepth - 1, false) + "}}";
  EXPECT_EQ(error_text(dispatch_now(dispatcher, "upsert_runtime_record", over)),
            "invalid args `payload` for command `upsert_runtime_record`: nesting deeper than 512 levels");
}

TEST(BridgeHardening, BoundedParsingAndDepth) {
  // Depth counts open containers, so a bare number has 0 and {"a":[{"b":[]}]} has 4: object,
  // array, object, array. In the rows that must fail the depth is a filler, because it is compared
  // only after a successful parse.
  const struct {
    std::string text;
    bool ok;
    std::size_t depth;
  } cases[] = {
      {"1", true, 0},
      {"[]", true, 1},
      {R"({"a":[{"b":[]}]})", true, 4},
      {nested(json::kMaxDepth, '[', ']'), true, json::kMaxDepth},
      {nested(json::kMaxDepth + 1, '[', ']'), false, 0},
      {nested(2'000'000, '[', ']'), false, 0},
      {"[1,", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Json value;
    json::ParseFailure failure;
    // The same text goes through both entry points, which must agree: parse_bounded reports
    // failure by its return value, parse_stored by throwing ParseError.
    EXPECT_EQ(json::parse_bounded(c.text, value, failure), c.ok);
    if (c.ok) {
      EXPECT_EQ(json::depth(value), c.depth);
      EXPECT_EQ(json::parse_stored(c.text), value);
    } else {
      EXPECT_THROW((void)json::parse_stored(c.text), json::ParseError);
    }
  }
  // The second argument caps the count. For 50 levels and a cap of 10 the result is 11, which says
  // "more than 10" and not how deep the value really is.
  EXPECT_EQ(json::depth(Json::parse(nested(50, '[', ']')), 10), 11u);
}

// Walks the whole command contract, so a command added later with a path-like key is covered
// without touching this test. For each such argument it sends otherwise well-typed arguments and
// expects the refusal to name exactly that key.
TEST(BridgeHardening, PathArgumentsWithANulAreRefusedByEveryCommand) {
  testing::TempHome env;
  const fs::path file = env.root() / "in.txt";
  std::ofstream(file) << "text";
  // The lengths are given because a string built from a plain literal would stop at the first NUL.
  // "/etc/passwd" is 11 characters, the NUL 1 and ".png" 4, hence 16. Code that hands such a text
  // to a C function would see only the part before the NUL, which is a different path from the one
  // the caller sent.
  const std::string nul_paths[] = {
      std::string("/etc/passwd\0.png", 16),
      file.string() + std::string("\0/../../etc/shadow", 18),
      std::string("\0", 1),
  };
  // The path-taking commands must be caught by the naming rule; a renamed key would slip through otherwise.
  const std::pair<const char*, const char*> known[] = {
      {"file_exists", "path"},
      {"reveal_path", "path"},
      {"get_app_storage_info", "workspaceDir"},
      {"provider_upload_image_from_path", "filePath"},
  };
  Dispatcher dispatcher;
  std::size_t path_arguments = 0;
  for (const auto& spec : bridge::contract_commands()) {
    for (const auto& arg : spec.args) {
      if (!bridge::is_path_argument(arg.key)) continue;
      ++path_arguments;
      for (const std::string& bad : nul_paths) {
        // Every declared argument gets a usable value of its type, the path argument the NUL path.
        Json args = Json::object();
        // Correct types keep a type error from hiding the path error. If a command takes several
        // paths, the others hold harmless fillers, so the key in the message can only be the one
        // under test.
        for (const auto& other : spec.args) {
          switch (other.type) {
            case bridge::ArgType::String:
              args[std::string(other.key)] = "x";
              break;
            case bridge::ArgType::Bytes:
            case bridge::ArgType::Array:
            case bridge::ArgType::StringArray:
              args[std::string(other.key)] = Json::array();
              break;
            case bridge::ArgType::Integer:
            case bridge::ArgType::Number:
              args[std::string(other.key)] = 1;
              break;
            case bridge::ArgType::Boolean:
              args[std::string(other.key)] = false;
              break;
            default:
              args[std::string(other.key)] = Json::object();
          }
        }
        // Replaces the filler written by the loop above. A list of paths gets the bad one as its
        // single element, so the elements have to be checked too. The NUL travels through the JSON
        // text as an escape.
        args[std::string(arg.key)] = arg.type == bridge::ArgType::StringArray ? Json::array({bad}) : Json(bad);
        const Reply reply = dispatch_now(dispatcher, std::string(spec.name), to_json_text(args));
        ASSERT_FALSE(reply.ok) << spec.name;
        EXPECT_EQ(error_text(reply), "invalid args `" + std::string(arg.key) + "` for command `" +
                                         std::string(spec.name) +
                                         "`: invalid value: a path must not contain a NUL character");
      }
    }
  }
  // A command that left the contract fails at the assertion, and a key the naming rule no longer
  // recognises fails at the check after it.
  for (const auto& [command, key] : known) {
    const bridge::CommandSpec* spec = nullptr;
    for (const auto& candidate : bridge::contract_commands()) {
      if (candidate.name == command) spec = &candidate;
    }
    ASSERT_NE(spec, nullptr) << command;
    EXPECT_TRUE(bridge::is_path_argument(key)) << command << "." << key;
  }
  // Without this count the loops above would pass silently if the naming rule matched nothing. At
  // least the four known arguments must have been met.
  EXPECT_GE(path_arguments, std::size(known));
  // Called directly, file_exists names no file either; the same text without the NUL still works.
  for (const std::string& bad : nul_paths) EXPECT_FALSE(files::file_exists(bad));
  EXPECT_TRUE(files::file_exists(file.string()));
  // Other strings are not paths and may hold any character.
  EXPECT_FALSE(bridge::is_path_argument("keyRef"));
  EXPECT_FALSE(bridge::is_path_argument("defaultFilename"));
  EXPECT_FALSE(bridge::is_path_argument("subdir"));
}

// Covers files that could block a reader or never end, and the size limit from both sides. Each
// path is read directly first, then the failing ones go through the command to show that it passes
// the same error on.
TEST(BridgeHardening, UploadsReadOnlyRegularFilesUpToTheIntakeLimit) {
  testing::TempHome env;
  const fs::path dir = env.root() / "images";
  fs::create_directories(dir);
  const fs::path fifo = dir / "pipe.png";
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here, so a reader that opens it the plain way would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path at_limit = dir / "at-limit.png";
  const fs::path over_limit = dir / "over-limit.png";
  std::ofstream(at_limit).close();
  std::ofstream(over_limit).close();
  // Growing an empty file sets its size without the test writing the bytes. The limit is
  // inclusive: exactly kMaxLocalImageBytes is read, one byte more is refused.
  fs::resize_file(at_limit, providers::kMaxLocalImageBytes);
  fs::resize_file(over_limit, providers::kMaxLocalImageBytes + 1);
  const fs::path small = dir / "small.png";
  std::ofstream(small) << "png";
  // The name looks like an image but the target is an endless device, so the check must judge what
  // the link leads to and not the link or its extension.
  fs::create_symlink("/dev/zero", dir / "zero-link.png");

  const std::string invalid = "file_invalid_path: 读取本地图片失败：";
  const struct {
    std::string path;
    std::string error;  // "" when the file is read
  } cases[] = {
      {fifo.string(), invalid + "只能读取普通文件，这是一个管道"},
      {"/dev/zero", invalid + "只能读取普通文件，这是一个设备"},
      {(dir / "zero-link.png").string(), invalid + "只能读取普通文件，这是一个设备"},
      {dir.string(), invalid + "只能读取普通文件，这是一个文件夹"},
      {over_limit.string(), invalid + "参考图上传最大支持 20MB，请压缩或更换图片。"},
      {(dir / "missing.png").string(), "file_not_found: 读取本地图片失败：No such file or directory"},
      {at_limit.string(), ""},
      {small.string(), ""},
  };
  Dispatcher dispatcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The read runs on its own thread so that a hang can be noticed. The future from std::async
    // waits for its task when destroyed, so a plain return after the timeout would hang as well;
    // hence the hard exit.
    auto read = std::async(std::launch::async, [&] { return providers::read_local_image(c.path); });
    if (read.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "reading did not end";
      std::_Exit(1);
    }
    const auto bytes = read.get();
    EXPECT_EQ(bytes.ok(), c.error.empty());
    if (!bytes) {
      EXPECT_EQ(bytes.error(), c.error);
    }
    // Files that were read stop here, since the command would go on past the file step to the key
    // and the upload.
    if (c.error.empty()) continue;
    // The command reads the file before it looks for a key, so the same error comes back without one.
    const Json args = {{"keyRef", testing::unique_key_ref("nokey")},
                       {"url", "http://127.0.0.1:9/upload"},
                       {"filePath", c.path},
                       {"fileName", "a.png"},
                       {"contentType", "image/png"}};
    const Reply reply = dispatch_now(dispatcher, "provider_upload_image_from_path", to_json_text(args));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(error_text(reply), c.error);
  }
}

// A command that stands for every asynchronous command that is not a network call.
bridge::CommandResult quick(bridge::CommandContext&, const bridge::Args&) { return Json("quick"); }

// Parks many provider calls at a local server, then shows that a fast provider call, an ordinary
// asynchronous command and a storage command are still answered. Only then are the parked calls
// released, and each must succeed.
TEST(BridgeHardening, StalledProviderCallsStarveNoOtherCommand) {
  ASSERT_TRUE(testing::secret_service_reachable());
  // A proxy configured on the machine could take the requests meant for the loopback server, so
  // both variables are unset for this test.
  testing::ScopedEnv no_http_proxy{"http_proxy", std::nullopt};
  testing::ScopedEnv no_all_proxy{"ALL_PROXY", std::nullopt};
  testing::TempHome env;
  testing::KeyRefCleanup key(testing::unique_key_ref("stall"));
  ASSERT_TRUE(providers::secret_service::store(providers::kKeyService, key.key_ref(), "sk-stall"));
  testing::LoopbackHttpServer server([](const testing::HttpRequest& request) {
    testing::HttpReply reply{200, "OK", {}, "{}"};
    // Only "/slow" is held back until release_held; every other target is answered at once, so one
    // server plays both the stalled and the healthy provider.
    reply.hold = request.target == "/slow";
    return reply;
  });

  Dispatcher dispatcher;
  dispatcher.add(bridge::CommandSpec{"quick_async", bridge::CommandMode::Async, {}, &quick});
  // A pool with fewer threads than this, each blocked on one call, could never bring 40 requests
  // to the server, and the wait below would time out.
  constexpr int kStalled = 40;
  // Sized once and never grown, because the callbacks reach into this vector by reference while
  // later calls are still being sent. The index is captured by value, as the loop variable moves
  // on.
  std::vector<std::promise<Reply>> promises(kStalled);
  std::vector<std::future<Reply>> stalled;
  const auto relay_args = [&](const std::string& path) {
    return to_json_text(Json{{"keyRef", key.key_ref()}, {"url", server.url(path)}, {"method", "GET"}});
  };
  for (int i = 0; i < kStalled; ++i) {
    stalled.push_back(promises[i].get_future());
    dispatcher.dispatch("provider_request", relay_args("/slow"), {},
                        [&promises, i](Reply reply) { promises[i].set_value(std::move(reply)); });
  }
  // Every stalled call reached the provider: none waits for a thread.
  ASSERT_TRUE(server.wait_for_held(kStalled, 60s)) << "held " << server.max_held();

  const Reply next = dispatch_now(dispatcher, "provider_request", relay_args("/fast"));
  ASSERT_TRUE(next.ok) << next.json;
  EXPECT_EQ(Json::parse(next.json)["status"], 200);
  EXPECT_EQ(dispatch_now(dispatcher, "quick_async", "{}").json, "\"quick\"");
  const Reply storage = dispatch_now(dispatcher, "init_app_storage", "{}");
  EXPECT_TRUE(storage.ok) << storage.json;
  // A zero wait only polls. A timeout for every stalled call proves that the answers above came
  // while all 40 were still pending; otherwise the test would show nothing.
  for (auto& answer : stalled) EXPECT_EQ(answer.wait_for(0ms), std::future_status::timeout);

  // Has to come before the waits below, which would otherwise run into their 30 seconds.
  server.release_held();
  for (auto& answer : stalled) {
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(answer.get().ok);
  }
}

// Three outcomes: web addresses go out as they are, pages of the app that name a tool open a tool
// window, and anything else is refused.
TEST(BridgeHardening, NewWindowRequestsAreRouted) {
  using Kind = bridge::NewWindowRoute::Kind;
  const std::string origin = "merx://localhost";
  // The tool id is percent-decoded and trimmed before it is judged: "%20roi%20#top" yields "roi"
  // with the fragment dropped, "%20%20" becomes empty and is refused, and "a%2Fb" is refused for
  // its slash. The hosts "localhost.evil" and "localhost@evil" begin with the origin's text, so
  // comparing a bare prefix would wrongly accept them.
  const struct {
    std::string url;
    Kind kind;
    std::string tool_id;
  } cases[] = {
      {"https://example.com/help", Kind::WebAddress, ""},
      {"HTTP://example.com", Kind::WebAddress, ""},
      {"merx://localhost/?toolId=roi-calculator", Kind::ToolWindow, "roi-calculator"},
      {"merx://localhost/index.html?toolId=image_suite", Kind::ToolWindow, "image_suite"},
      {"merx://localhost/?x=1&toolId=%20roi%20#top", Kind::ToolWindow, "roi"},
      {"merx://localhost/?toolId=a%2Fb", Kind::Refused, ""},
      {"merx://localhost/?toolId=", Kind::Refused, ""},
      {"merx://localhost/?toolId=%20%20", Kind::Refused, ""},
      {"merx://localhost/", Kind::Refused, ""},
      {"merx://localhost/settings?toolId=roi", Kind::Refused, ""},
      {"merx://localhost.evil/?toolId=roi", Kind::Refused, ""},
      {"merx://localhost@evil/?toolId=roi", Kind::Refused, ""},
      {"asset://localhost/%2Fetc%2Fpasswd", Kind::Refused, ""},
      {"file:///etc/passwd", Kind::Refused, ""},
      {"javascript:alert(1)", Kind::Refused, ""},
      {"data:text/html,hi", Kind::Refused, ""},
      {"about:blank", Kind::Refused, ""},
      {"", Kind::Refused, ""},
  };
  for (const auto& c : cases) {
    const auto route = bridge::route_new_window(c.url, origin);
    EXPECT_EQ(route.kind, c.kind) << c.url;
    EXPECT_EQ(route.tool_id, c.tool_id) << c.url;
    if (c.kind == Kind::WebAddress) {
      EXPECT_EQ(route.url, c.url);
    }
  }
}

}  // namespace
}  // namespace merx
