/*
 * Checks where the data folder lies and how the database in it is created, reused and recovered.
 * The folder tests change environment variables and the working directory, which belong to the
 * whole process, and then ask for the resolved path. The database tests initialise a store, alter
 * or remove its files from outside, and look at what the next command does. Initialisation is
 * remembered per store, so a test that wants the checks to run again restarts the store first.
 */
#include "bridge/dispatcher.hpp"
#include "core/app_paths.hpp"
#include "store/runtime_db.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include "store/records.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace merx {
namespace {
namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::sql_column;
using testing::sql_exec;
using testing::TempHome;

// The working directory varies along with the variables because the answer must depend on the
// variables alone. An empty or a relative XDG_DATA_HOME counts as not set, and the folder under
// HOME is used.
TEST(StoreAppPaths, DataFolderIsTheXdgOneWhateverTheWorkingDirectory) {
  TempHome env;
  const fs::path xdg_folder = env.app_data_dir();
  const fs::path home_folder = env.home() / ".local" / "share" / "com.merx.ecommerce-toolbox";
  const fs::path project = env.root() / "projects" / "shop";
  // These folders have to exist, since entering a missing directory throws.
  fs::create_directories(project);
  fs::create_directories(xdg_folder);
  // An empty optional removes the variable, which is a different case from setting it to an empty
  // text.
  const std::optional<std::string> unset;
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    fs::path cwd;
    fs::path expected;
  } cases[] = {
      {"XDG, from a project folder", env.data_home().string(), project, xdg_folder},
      {"XDG, from the file-system root", env.data_home().string(), "/", xdg_folder},
      {"XDG, from HOME (a desktop launcher)", env.data_home().string(), env.home(), xdg_folder},
      {"XDG, from the data folder's parent", env.data_home().string(), env.data_home(), xdg_folder},
      {"XDG, from the data folder itself", env.data_home().string(), xdg_folder, xdg_folder},
      {"no XDG, from HOME", unset, env.home(), home_folder},
      {"no XDG, from the file-system root", unset, "/", home_folder},
      {"no XDG, from inside HOME/.local/share", unset, env.data_home(), home_folder},
      {"empty XDG", std::string(""), env.home(), home_folder},
      {"relative XDG is not a base folder", std::string("relative/share"), project, home_folder},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that the setting is scoped to one case.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    fs::current_path(c.cwd);
    auto resolved = store::resolved_app_data_dir();
    ASSERT_TRUE(resolved.ok()) << c.name << ": " << resolved.error();
    EXPECT_EQ(*resolved, c.expected) << c.name;
  }
  // Leaves the folder of the last case, as the working directory would otherwise carry over into
  // later tests.
  fs::current_path(env.work_dir());
}

TEST(StoreAppPaths, HomeFallbackOnlyWhenNoAbsoluteFolderCanBeNamed) {
  TempHome env;
  const std::optional<std::string> unset;
  {  // A relative HOME cannot name an absolute folder: the product-named fallback under that HOME.
    ScopedEnv xdg("XDG_DATA_HOME", unset);
    ScopedEnv home("HOME", "rel-home");
    // The expected path stays relative, because it is joined to HOME as given.
    EXPECT_EQ(*store::resolved_app_data_dir(), fs::path("rel-home") / ".local" / "share" / "MERX 电商工具箱");
  }
  {  // An absolute XDG folder does not need HOME.
    ScopedEnv home("HOME", unset);
    // XDG_DATA_HOME still has the value from the temporary home here, so the missing HOME is not
    // consulted.
    EXPECT_EQ(*store::resolved_app_data_dir(), env.app_data_dir());
  }
  // An unset and an empty HOME have to end alike. Joining onto an empty HOME would give a relative
  // path and place data in whatever directory the program was started from.
  for (const std::optional<std::string>& missing_home : {unset, std::optional<std::string>("")}) {
    ScopedEnv xdg("XDG_DATA_HOME", unset);
    ScopedEnv home("HOME", missing_home);
    auto missing = store::resolved_app_data_dir();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "无法读取 macOS HOME 目录");
    // Nothing is created when there is no folder to create.
    EXPECT_FALSE(store::get_app_storage_info(std::nullopt).ok());
    // Looks in the working directory for the folder that such a relative path would have made.
    EXPECT_FALSE(fs::exists(env.work_dir() / ".local"));
  }
}

// A missing, empty or blank argument means the default folder, and a given path is trimmed before
// use.
TEST(StoreAppPaths, WorkspaceResolution) {
  TempHome env;
  // None of these three levels exists yet, so the call has to create the parents too.
  const auto custom = env.root() / "custom" / "nested" / "workspace";
  const struct {
    std::optional<std::string> argument;
    fs::path expected;
    bool custom_flag;
  } cases[] = {
      {std::nullopt, env.app_data_dir(), false},
      {std::string(""), env.app_data_dir(), false},
      {std::string("   \t "), env.app_data_dir(), false},
      {"  " + custom.string() + "  ", custom, true},
  };
  for (const auto& c : cases) {
    auto info = store::get_app_storage_info(c.argument);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->workspace_dir, c.expected);
    EXPECT_EQ(info->using_custom_workspace, c.custom_flag);
    EXPECT_EQ(info->database_path, env.database_path());  // never inside a custom workspace
    // The subfolders are made by asking for the information; the test creates none of them.
    for (const char* sub :
         {"assets/uploads", "assets/generated", "assets/videos", "assets/exports", "assets/avatars", "temp", "logs"}) {
      EXPECT_TRUE(fs::is_directory(c.expected / sub)) << sub;
    }
  }
}

TEST(StoreAppPaths, StorageInfoCommandTreatsNullLikeOmitted) {
  TempHome env;
  bridge::Dispatcher dispatcher(env.store());
  const auto omitted = dispatcher.call("get_app_storage_info", Json::object());
  const auto null_value = dispatcher.call("get_app_storage_info", Json{{"workspaceDir", nullptr}});
  ASSERT_TRUE(omitted.ok) << omitted.json;
  // Compares the reply texts, so null and a missing argument must agree in every path and in key
  // order.
  EXPECT_EQ(omitted.json, null_value.json);
  const Json info = Json::parse(omitted.json);
  const std::vector<std::string> keys = {
      "appDataDir",   "workspaceDir", "usingCustomWorkspace", "databasePath", "assetsDir", "uploadsDir",
      "generatedDir", "videosDir",    "exportsDir",           "avatarsDir",   "tempDir",   "logsDir"};
  // Gathers the keys in the order they arrive, because comparing two JSON objects might not notice
  // a changed order.
  std::vector<std::string> order;
  for (const auto& item : info.items()) order.push_back(item.key());
  EXPECT_EQ(order, keys);
  EXPECT_EQ(info["databasePath"], env.database_path().string());

  // Null passes as omitted, but a value of another type is refused and the message names the
  // argument.
  const auto wrong = dispatcher.call("get_app_storage_info", Json{{"workspaceDir", 7}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.json.find("workspaceDir"), std::string::npos);
}

TEST(StoreRuntimeDb, InitCreatesTheSchemaAndRunsOncePerProcess) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  // Leaves out SQLite's own tables and those belonging to the search tables, whose number depends
  // on the search module and not on this schema.
  const auto tables = sql_column(env.database_path(),
                                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '%fts%' "
                                 "AND name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_EQ(tables, (std::vector<std::string>{"app_logs", "app_state", "generated_assets", "roi_history_records",
                                              "schema_migrations", "task_records", "tool_runs"}));
  const auto indexes =
      sql_column(env.database_path(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'");
  // Adding or removing an index changes this number. The name pattern skips the indexes SQLite
  // makes by itself for keys.
  EXPECT_EQ(indexes.size(), 22u);
  EXPECT_EQ(sql_column(env.database_path(), "SELECT version || ':' || name FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1:initial_structured_runtime", "2:runtime_time_indexes",
                                      "3:runtime_filter_indexes", "4:app_logs_fts_trigram",
                                      "5:task_asset_records_fts_trigram", "6:runtime_query_order_indexes"}));
  // WAL mode is recorded in the database file, so a separate connection sees it as well.
  EXPECT_EQ(sql_column(env.database_path(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});

  // The second call in the same process does not touch the database: a removed row stays removed…
  sql_exec(env.database_path(), "DELETE FROM schema_migrations WHERE version = 3");
  ASSERT_TRUE(env.store().initialize().ok());
  EXPECT_TRUE(sql_column(env.database_path(), "SELECT name FROM schema_migrations WHERE version = 3").empty());
  // …until the next process start, which re-inserts it and initialises normally.
  env.restart_store();
  ASSERT_TRUE(env.store().initialize().ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT name FROM schema_migrations WHERE version = 3"),
            std::vector<std::string>{"runtime_filter_indexes"});
}

TEST(StoreRuntimeDb, ForeignMigrationNameFailsEveryStorageCommand) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  // Keeps the version but changes the name, as if another program had used the same number for a
  // different migration.
  sql_exec(env.database_path(), "UPDATE schema_migrations SET name = 'someone_else' WHERE version = 2");
  // Without the restart the store would skip its checks and the changed name would go unseen.
  env.restart_store();

  const std::string expected = "运行时数据库迁移名称不匹配：v2 期望 runtime_time_indexes，实际 someone_else";
  for (int attempt = 0; attempt < 2; ++attempt) {  // the path stays uninitialised, so it fails again
    auto initialized = env.store().initialize();
    ASSERT_FALSE(initialized.ok());
    EXPECT_EQ(initialized.error(), expected);
  }
  bridge::Dispatcher dispatcher(env.store());
  const auto reply = dispatcher.call("init_app_storage", Json::object());
  EXPECT_FALSE(reply.ok);
  // The dispatcher hands the store's message on unchanged, as a JSON string.
  EXPECT_EQ(Json::parse(reply.json), expected);
  // The foreign row is left untouched.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT name FROM schema_migrations WHERE version = 2"),
            std::vector<std::string>{"someone_else"});
}

TEST(StoreRuntimeDb, UnopenableDatabaseReportsTheSqliteCode) {
  TempHome env;
  // SQLite cannot open a directory as a database, which gives a failure that does not depend on
  // file permissions or on the user running the test.
  fs::create_directories(env.database_path());  // a folder where the database file should be
  auto initialized = env.store().initialize();
  ASSERT_FALSE(initialized.ok());
  // Pins the code and the wording up to the colon; what follows may vary.
  EXPECT_EQ(initialized.error().rfind("sqlite_permission: 打开运行时数据库失败：", 0), 0u) << initialized.error();
}

TEST(StoreRuntimeDb, DatabaseDeletedWhileRunningIsCreatedAgain) {
  const struct {
    const char* name;
    bool whole_folder;
  } cases[] = {{"database files removed", false}, {"data folder removed", true}};
  for (const auto& c : cases) {
    TempHome env;
    bridge::Dispatcher dispatcher(env.store());
    // Initialises the store and writes a first record, so the store already believes that its
    // database is ready.
    ASSERT_TRUE(dispatcher.call("upsert_runtime_record", Json{{"kind", "task"}, {"payload", {{"id", "old"}}}}).ok);
    if (c.whole_folder) {
      fs::remove_all(env.app_data_dir());
    } else {
      // The write-ahead log and its shared-memory file go together with the database. Either may
      // be missing, and removing a missing file is not an error.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(env.database_path().string() + suffix);
    }
    // The next command finds the database gone and initialises a new one instead of writing into the lost file.
    const auto written = dispatcher.call(
        "upsert_runtime_record", Json{{"kind", "task"}, {"payload", {{"id", "new"}, {"productName", "重新创建"}}}});
    ASSERT_TRUE(written.ok) << c.name << ": " << written.json;
    // Just the new record is present. Finding "old" would mean that the lost database had been
    // brought back.
    EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM task_records"), std::vector<std::string>{"new"})
        << c.name;
    // All six migrations were run again, so the schema is complete and not merely the table that
    // was written to.
    EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM schema_migrations"), std::vector<std::string>{"6"})
        << c.name;
    // Three characters are enough for the trigram table, so the search covers the recreated search
    // table as well.
    const auto found =
        dispatcher.call("query_runtime_records", Json{{"options", {{"kind", "task"}, {"query", "重新创"}}}});
    ASSERT_TRUE(found.ok) << found.json;
    EXPECT_EQ(testing::ids_of(Json::parse(found.json)), std::vector<std::string>{"new"}) << c.name;
  }
}

TEST(StoreRuntimeDb, CommandsOnSeveralThreadsShareTheDatabase) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  constexpr int kThreads = 4;
  constexpr int kRecords = 40;
  // Sized before the threads start and never resized. A thread writes just its own slot, so the
  // vector needs no lock.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The number t is captured by value because the loop goes on changing it while the threads
    // run.
    threads.emplace_back([t, &failures, &env] {
      for (int i = 0; i < kRecords && failures[t].empty(); ++i) {
        // Adding 100 keeps the last part at three digits, 100 to 139. With plain numbers a search
        // for task_0_1 would also find task_0_10.
        const std::string id = "task_" + std::to_string(t) + "_" + std::to_string(100 + i);
        if (auto written =
                store::upsert_runtime_record(env.store(), "task", Json{{"id", id}, {"productName", "并发 " + id}});
            !written) {
          failures[t] = written.error();
        }
        // Reads back at once, while other threads are writing: a record must be searchable as soon
        // as its own write has returned.
        auto page = store::query_runtime_records(
            env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "task"}, {"query", id}}));
        if (!page) {
          failures[t] = page.error();
        } else if (page->size() != 1 || (*page)[0]["id"] != id) {
          // Kept as text and checked after the join, which lets the thread stop at its first
          // failure.
          failures[t] = "search for " + id + " answered " + page->dump();
        }
      }
    });
  }
  // The slots may be read only after all threads have ended.
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  // 4 threads with 40 records make 160 rows; fewer would mean that a write was reported as done
  // but lost.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"),
            std::vector<std::string>{std::to_string(kThreads * kRecords)});
}

}  // namespace
}  // namespace merx

namespace merx {
namespace {

// A store is opened on a folder and nothing else: no HOME, no desktop variables. Two stores on two folders keep
// their records apart, and a dispatcher made with one answers from its folder.
TEST(StoreRuntimeDb, StoresOnTheirOwnFoldersNeedNoEnvironment) {
  TempHome env;
  const ScopedEnv no_home("HOME", std::nullopt);
  const ScopedEnv no_data_home("XDG_DATA_HOME", std::nullopt);
  // Confirms the starting point: with both variables gone, no default folder can be named.
  ASSERT_FALSE(store::resolved_app_data_dir().ok());

  // Neither folder has been created by the test, so the stores have to make their own.
  store::Store first(env.root() / "first");
  store::Store second(env.root() / "second");
  ASSERT_TRUE(store::upsert_runtime_record(first, "task", Json{{"id", "t1"}}).ok());
  ASSERT_TRUE(store::upsert_runtime_record(second, "task", Json{{"id", "t2"}}).ok());
  EXPECT_EQ(sql_column(env.root() / "first" / store::kDatabaseFileName, "SELECT id FROM task_records"),
            std::vector<std::string>{"t1"});

  bridge::Dispatcher dispatcher(second);
  const auto reply = dispatcher.call("query_runtime_records", Json{{"options", {{"kind", "task"}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(Json::parse(reply.json)[0]["id"], "t2");

  // The program's own store, when no folder can be named, answers why on every use.
  bridge::Dispatcher homeless;
  // Constructing the dispatcher does not fail. The reason for the missing folder comes back as the
  // reply to the command.
  const auto refused = homeless.call("init_app_storage", Json::object());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(Json::parse(refused.json), "无法读取 macOS HOME 目录");
  // The temporary home's usual data folder must stay absent, which shows that nothing fell back to
  // it.
  EXPECT_FALSE(fs::exists(env.app_data_dir()));
}

}  // namespace
}  // namespace merx
