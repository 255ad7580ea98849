#include "bridge/tool_windows.hpp"
#include "bridge/dispatcher.hpp"
#include "store/runtime_db.hpp"
#include "support/fake_windows.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace merx {
namespace {
namespace fs = std::filesystem;
using testing::FakeWindows;
using testing::TempHome;

// The shell's close hook, as the Qt windows run it.
void shell_close_hook(FakeWindows& self, const std::string& label) { bridge::on_close_requested(self, label); }

FakeWindows with_main() {
  FakeWindows windows;
  windows.add("main", "MERX 电商工具箱");
  windows.on_close = &shell_close_hook;
  return windows;
}

TEST(ToolWindows, OpeningTrimsTheIdAndASecondOpenRefocusesTheSameWindow) {
  FakeWindows windows = with_main();
  auto opened = bridge::open_tool_window(windows, " roi-calculator ", " MERX · ROI / 利润计算器");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(*opened);
  ASSERT_EQ(windows.windows.count("tool-roi-calculator"), 1u);
  const auto& created = windows.windows.at("tool-roi-calculator");
  EXPECT_EQ(created.page, "/?toolId=roi-calculator");
  EXPECT_EQ(created.title, " MERX · ROI / 利润计算器") << "the title is taken as given, untrimmed";
  EXPECT_EQ(created.width, 1280);
  EXPECT_EQ(created.height, 820);
  EXPECT_EQ(created.min_width, 1024);
  EXPECT_EQ(created.min_height, 640);
  EXPECT_EQ(created.raised, 0);

  auto again = bridge::open_tool_window(windows, "roi-calculator", "second title");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(windows.open_labels(), (std::vector<std::string>{"main", "tool-roi-calculator"}));
  EXPECT_EQ(windows.windows.at("tool-roi-calculator").raised, 1);

  const auto events = windows.events_named("tool-window-opened");
  ASSERT_EQ(events.size(), 2u) << "re-focusing announces the window again";
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].payload.dump(),
            R"({"toolId":"roi-calculator","label":"tool-roi-calculator","title":" MERX · ROI / 利润计算器"})");
  EXPECT_EQ(events[1].payload["title"], "second title") << "the event carries the caller's title";
}

TEST(ToolWindows, ToolIdsOutsideLettersDigitsUnderscoreAndDashAreRefused) {
  const struct {
    const char* raw;
    bool valid;
  } cases[] = {
      {"roi-calculator", true},
      {"A_b-9", true},
      {"\troi\n", true},
      {"x", true},
      {"", false},
      {"   ", false},
      {"a/b", false},
      {"../main", false},
      {"roi calc", false},
      {"工具", false},
      {"roi?x=1", false},
      {"roi&toolId=main", false},
      {"a.b", false},
      {"roi%2Fmain", false},
  };
  for (const auto& c : cases) {
    FakeWindows windows = with_main();
    auto opened = bridge::open_tool_window(windows, c.raw, "t");
    if (c.valid) {
      EXPECT_TRUE(opened.ok()) << c.raw;
      EXPECT_EQ(windows.windows.size(), 2u) << c.raw;
    } else {
      ASSERT_FALSE(opened.ok()) << c.raw;
      EXPECT_EQ(opened.error(), "工具 ID 不合法。") << c.raw;
      EXPECT_EQ(windows.windows.size(), 1u) << "no window for " << c.raw;
      EXPECT_TRUE(windows.emitted.empty()) << "no event for " << c.raw;
    }
  }
}

TEST(ToolWindows, ManyRapidOpensLeaveOneWindowPerTool) {
  FakeWindows windows = with_main();
  const char* tools[] = {"roi-calculator", "main-image", " roi-calculator", "text-to-image", "main-image "};
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(bridge::open_tool_window(windows, tools[i % 5], "t").ok());
  EXPECT_EQ(windows.open_labels(),
            (std::vector<std::string>{"main", "tool-roi-calculator", "tool-main-image", "tool-text-to-image"}));
  EXPECT_EQ(windows.events_named("tool-window-opened").size(), 20u);
}

TEST(ToolWindows, CreationFailureAnswersTheWindowSystemTextAndEmitsNothing) {
  FakeWindows windows = with_main();
  windows.create_error = "cannot connect to display";
  auto opened = bridge::open_tool_window(windows, "main-image", "t");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "cannot connect to display");
  EXPECT_TRUE(windows.emitted.empty());
}

TEST(ToolWindows, AFailedEmitDoesNotChangeTheAnswer) {
  FakeWindows windows;  // no main window to tell
  auto opened = bridge::open_tool_window(windows, "main-image", "t");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(*opened);
  EXPECT_EQ(windows.windows.count("tool-main-image"), 1u);
}

TEST(ToolWindows, ListingSkipsOtherWindowsAndReadsTitles) {
  FakeWindows windows = with_main();
  windows.add("tool-roi-calculator", "MERX · ROI / 利润计算器");
  windows.add("settings", "other");
  windows.add("tool-main-image", "ignored");
  windows.windows.at("tool-main-image").title_unreadable = true;
  const Json list = bridge::list_open_tool_windows(windows);
  EXPECT_EQ(list.dump(),
            R"([{"toolId":"roi-calculator","label":"tool-roi-calculator","title":"MERX · ROI / 利润计算器"},)"
            R"({"toolId":"main-image","label":"tool-main-image","title":""}])");
  EXPECT_EQ(bridge::list_open_tool_windows(*std::make_unique<FakeWindows>()), Json::array());
}

TEST(ToolWindows, CloseToolWindowsClosesOnlyToolWindowsAndEachAnnouncesItself) {
  FakeWindows windows = with_main();
  windows.add("tool-a", "A");
  windows.add("other", "O");
  windows.add("tool-b", "B");
  EXPECT_TRUE(bridge::close_tool_windows(windows));
  EXPECT_EQ(windows.closed, (std::vector<std::string>{"tool-a", "tool-b"}));
  EXPECT_EQ(windows.open_labels(), (std::vector<std::string>{"main", "other"}));
  const auto closed = windows.events_named("tool-window-closed");
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].payload.dump(), R"({"toolId":"a","label":"tool-a","title":"A"})");
  EXPECT_TRUE(bridge::close_tool_windows(windows)) << "nothing left to close still answers true";
}

TEST(ToolWindows, ClosingTheMainWindowClosesEveryWindowAndAnnouncesOnlyToolWindows) {
  FakeWindows windows = with_main();
  ASSERT_TRUE(bridge::open_tool_window(windows, "roi-calculator", "R").ok());
  ASSERT_TRUE(bridge::open_tool_window(windows, "main-image", "M").ok());
  windows.add("other", "O");
  windows.emitted.clear();

  ASSERT_FALSE(windows.request_close("main").has_value());
  EXPECT_TRUE(windows.open_labels().empty());
  EXPECT_EQ(windows.closed, (std::vector<std::string>{"tool-roi-calculator", "tool-main-image", "other", "main"}));
  const auto closed = windows.events_named("tool-window-closed");
  ASSERT_EQ(closed.size(), 2u) << "the main window's own close announces nothing";
  EXPECT_EQ(closed[0].payload["toolId"], "roi-calculator");
  EXPECT_EQ(closed[1].payload["toolId"], "main-image");
  EXPECT_EQ(windows.emitted.size(), 2u);
}

TEST(ToolWindows, PageLoadsOfToolWindowsReachTheMainWindow) {
  FakeWindows windows = with_main();
  windows.add("tool-roi-calculator", "R");
  bridge::on_page_load(windows, "tool-roi-calculator", "merx://localhost/?toolId=roi-calculator", false);
  bridge::on_page_load(windows, "tool-roi-calculator", "merx://localhost/?toolId=roi-calculator", true);
  bridge::on_page_load(windows, "main", "merx://localhost/index.html", true);
  const auto loads = windows.events_named("tool-window-page-load");
  ASSERT_EQ(loads.size(), 2u) << "the main window's own loads report nothing";
  EXPECT_EQ(
      loads[0].payload.dump(),
      R"({"toolId":"roi-calculator","label":"tool-roi-calculator","url":"merx://localhost/?toolId=roi-calculator","event":"started"})");
  EXPECT_EQ(loads[1].payload["event"], "finished");
  EXPECT_EQ(windows.emitted.size(), 2u);
}

TEST(ToolWindowCommands, CommandsNeedTheWindowSystemAndActOnTheCallingWindow) {
  bridge::Dispatcher dispatcher;
  const auto unavailable = dispatcher.call("open_tool_window", Json{{"toolId", "x"}, {"title", "t"}});
  EXPECT_FALSE(unavailable.ok);
  EXPECT_EQ(unavailable.json, R"("窗口系统不可用")");

  FakeWindows windows = with_main();
  windows.add("tool-main-image", "M");
  bridge::CommandContext context;
  context.windows = &windows;
  context.window_label = "tool-main-image";
  const auto closed = dispatcher.call("close_current_window", Json::object(), context);
  EXPECT_TRUE(closed.ok) << closed.json;
  EXPECT_EQ(closed.json, "true");
  EXPECT_EQ(windows.open_labels(), (std::vector<std::string>{"main"}));

  context.window_label = "tool-gone";
  const auto gone = dispatcher.call("close_current_window", Json::object(), context);
  EXPECT_FALSE(gone.ok) << "a request that cannot be delivered answers its text";

  const auto bad = dispatcher.call("open_tool_window", Json{{"toolId", "a/b"}, {"title", "t"}}, context);
  EXPECT_EQ(bad.json, R"("工具 ID 不合法。")");
  const auto listed = dispatcher.call("list_open_tool_windows", Json::object(), context);
  EXPECT_EQ(listed.json, "[]");
}

// -------------------------------------------------------------------------------------------------------------
// The bootstrap snapshot

void store_shell_state(TempHome& env, const Json& document) {
  ASSERT_TRUE(env.store().initialize().ok());
  std::string quoted;
  for (char ch : document.dump()) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  testing::sql_exec(env.database_path(),
                    "INSERT INTO app_state (key, value) VALUES ('runtime_state', '" + quoted + "')");
}

Json bootstrap(TempHome& env) {
  auto state = bridge::load_tool_window_bootstrap_state(env.store());
  EXPECT_TRUE(state.ok()) << (state.ok() ? "" : state.error());
  return state.ok() ? *state : Json();
}

TEST(ToolWindowBootstrap, AnswersTheStoredShellFieldsWithoutRecordsInOrder) {
  TempHome env;
  const Json document = Json::parse(R"({
    "tasks":[{"id":"task_1"}],"assets":[],"logs":[{"id":"log_1"}],
    "providers":[{"id":"apimart","baseURL":"https://x.example"}],
    "keyPresence":{"apimart":true},
    "preferences":{"theme":"dark","logRetentionDays":5}
  })");
  store_shell_state(env, document);
  const Json state = bootstrap(env);
  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"providers", "keyPresence", "preferences", "storageInfo"}));
  EXPECT_EQ(state["providers"], document["providers"]);
  EXPECT_EQ(state["keyPresence"], document["keyPresence"]);
  EXPECT_EQ(state["preferences"], document["preferences"]);
  EXPECT_EQ(state["storageInfo"]["workspaceDir"], env.app_data_dir().string());
  EXPECT_EQ(state["storageInfo"]["usingCustomWorkspace"], false);
}

TEST(ToolWindowBootstrap, WorkspaceComesFromAStringPreferenceOnly) {
  TempHome env;
  const fs::path custom = env.root() / "custom-workspace";
  const struct {
    const char* name;
    Json preferences;
    bool custom;
  } cases[] = {
      {"absent", Json::object(), false},
      {"number", Json{{"workspaceDir", 42}}, false},
      {"null", Json{{"workspaceDir", nullptr}}, false},
      {"preferences not an object", Json::array(), false},
      {"the default-workspace text", Json{{"workspaceDir", "系统默认应用数据目录"}}, false},
      {"blank", Json{{"workspaceDir", "   "}}, false},
      {"a folder", Json{{"workspaceDir", custom.string()}}, true},
  };
  for (const auto& c : cases) {
    env.restart_store();
    fs::remove_all(env.app_data_dir());
    store_shell_state(env, Json{{"tasks", Json::array()},
                                {"assets", Json::array()},
                                {"logs", Json::array()},
                                {"providers", Json::array()},
                                {"preferences", c.preferences}});
    const Json state = bootstrap(env);
    EXPECT_EQ(state["storageInfo"]["usingCustomWorkspace"], c.custom) << c.name;
    EXPECT_EQ(state["storageInfo"]["workspaceDir"], (c.custom ? custom : env.app_data_dir()).string()) << c.name;
  }
  EXPECT_FALSE(fs::exists(env.work_dir() / "系统默认应用数据目录")) << "no folder named after the default text";
}

TEST(ToolWindowBootstrap, AnEmptyDatabaseAnswersEmptyShellFields) {
  TempHome env;
  const Json state = bootstrap(env);
  EXPECT_EQ(state["providers"], Json::array());
  EXPECT_EQ(state["keyPresence"], Json::object());
  EXPECT_TRUE(state["preferences"].is_null());
}

TEST(ToolWindowBootstrap, AnUnreadableShellStateIsReportedWithoutAPartialAnswer) {
  TempHome env;
  store_shell_state(env, Json{{"providers", Json::array()}});  // required record lists missing
  auto state = bridge::load_tool_window_bootstrap_state(env.store());
  ASSERT_FALSE(state.ok());
  EXPECT_FALSE(state.error().empty());
}

}  // namespace
}  // namespace merx
