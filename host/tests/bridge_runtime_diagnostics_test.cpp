/*
 * Checks that the runtime diagnostics report trouble as data inside a successful answer, so one
 * broken part never hides the state of the others. Each test fills an environment with the key
 * store and a connect callback, runs the diagnostics against a temporary home and reads the
 * resulting JSON. One test breaks a folder, the other the credential service, and both require
 * that exactly one error is listed.
 */
#include "bridge/runtime_diagnostics.hpp"
#include "providers/key_store.hpp"
#include "support/provider_keys.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace merx {
namespace {
namespace fs = std::filesystem;

TEST(StoreRuntimeDiagnostics, ReportsEveryCheckInsideTheAnswer) {
  testing::TempHome env;
  // The first test uses the real system key store, so it needs a running secret service; only the
  // connect step is replaced by a callback that succeeds.
  ASSERT_TRUE(testing::secret_service_reachable());
  const fs::path workspace = env.root() / "我的 工作区";
  // A folder where the probe file should go: opening it for writing fails, and not for want of permission.
  fs::create_directories(workspace / "logs" / store::kDiagnosticsProbeFile);

  store::DiagnosticsEnvironment environment;
  environment.app_version = "1.0.4";
  environment.main_window = platform::WindowMetrics{1.5, "1920x1230"};
  environment.keys = &providers::system_key_store();
  environment.keyring_connect = [] { return Status(); };
  auto answer = store::get_runtime_diagnostics(env.store(), workspace.string(), environment);
  ASSERT_TRUE(answer.ok()) << answer.error();
  const Json& d = *answer;
  EXPECT_EQ(d["os"], "linux");
  EXPECT_EQ(d["appVersion"], "1.0.4");
  EXPECT_EQ(d["webView2Runtime"],
            (Json{{"installed", true}, {"version", "not_applicable"}, {"source", "not_windows"}, {"error", nullptr}}));
  EXPECT_EQ(d["windowScaleFactor"], 1.5);
  EXPECT_EQ(d["mainWindowInnerSize"], "1920x1230");
  EXPECT_EQ(d["directoriesWritable"]["workspaceDir"], true);
  EXPECT_EQ(d["directoriesWritable"]["logsDir"], false);
  EXPECT_EQ(d["directoriesWritable"].size(), 9u);
  ASSERT_FALSE(d["errors"].empty());
  // A search limited to position 0 is a "starts with" test. The system's own error text after the
  // prefix is left open.
  EXPECT_EQ(d["errors"][0].get<std::string>().rfind("logsDir 写入检测失败：", 0), 0u) << d["errors"][0];
  EXPECT_EQ(d["sqliteReady"], true);
  EXPECT_EQ(d["logFts"]["tokenizer"], "trigram");
  EXPECT_EQ(d["keyringReady"], true);
  EXPECT_EQ(d["keyringInitialized"], true);
  // The workspace name holds both Chinese characters and a blank, so this one folder sets both
  // flags.
  EXPECT_EQ(d["pathContainsUnicode"], true);
  EXPECT_EQ(d["pathContainsSpaces"], true);
  EXPECT_EQ(d["errors"].size(), 1u) << d["errors"];
  EXPECT_FALSE(fs::exists(workspace / store::kDiagnosticsProbeFile)) << "the probe file is removed";
  // The key name carries this process's id; like the probe file, no such key may remain in the
  // store afterwards.
  EXPECT_FALSE(
      providers::system_key_store().has_provider_key("provider:runtime-diagnostics:" + std::to_string(getpid())));
}

TEST(StoreRuntimeDiagnostics, AnUnavailableCredentialStoreIsReportedAndTheOtherChecksStillRun) {
  testing::TempHome env;
  store::DiagnosticsEnvironment environment;
  environment.keys = &providers::system_key_store();
  environment.keyring_connect = [] { return Status(fail("Cannot autolaunch D-Bus without X11 $DISPLAY")); };
  auto answer = store::get_runtime_diagnostics(env.store(), std::nullopt, environment);
  ASSERT_TRUE(answer.ok()) << answer.error();
  const Json& d = *answer;
  EXPECT_EQ(d["keyringInitialized"], false);
  EXPECT_EQ(d["keyringReady"], false);
  EXPECT_EQ(d["sqliteReady"], true);
  // No window was put into the environment, which gives null here and adds no error.
  EXPECT_EQ(d["windowScaleFactor"], nullptr);
  // Comparing the whole array also proves that no other check failed. The callback's text is kept
  // word for word behind the prefix.
  EXPECT_EQ(d["errors"], Json::array({"系统凭据读写检测失败：Cannot autolaunch D-Bus without X11 $DISPLAY"}));
}

}  // namespace
}  // namespace merx
