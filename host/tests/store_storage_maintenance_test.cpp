/*
 * Checks the code that measures, cleans, deletes, searches and migrates workspace files, along
 * with the cleanup of old records. Real files, symbolic links and modification times are set up in
 * a temporary home, and the operations run through bridge commands or direct calls to the store
 * and files functions. Most tests look at both the reported counts and what is left on disk. A
 * common fixture holds links that lead out of the workspace, into it, nowhere and in a circle,
 * since following one could count, copy or delete the wrong file.
 */
#include "bridge/dispatcher.hpp"
#include "files/file_queries.hpp"
#include "files/workspace.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/storage_maintenance.hpp"
#include "support/fake_platform.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace merx {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed and has its full size when the function returns.
void write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Follows links, so it would change the target's time; a link's own time has to be set in another
// way.
void age(const fs::path& path, std::chrono::seconds by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

// A workspace with links of every kind: inside → outside, outside → inside, dangling, and a folder cycle.
struct LinkedWorkspace {
  // Must stay the first member: members are initialized in the order they are declared, and both
  // paths below are built from env.
  testing::TempHome env;
  fs::path workspace = env.root() / "ws";
  fs::path outside = env.root() / "outside";

  LinkedWorkspace() {
    write(workspace / "assets" / "generated" / "a.png", 100);
    write(workspace / "assets" / "uploads" / "u.png", 10);
    write(workspace / "temp" / "t.tmp", 5);
    write(workspace / "logs" / "l.log", 7);
    write(outside / "big.bin", 100000);
    fs::create_symlink(outside / "big.bin", workspace / "assets" / "generated" / "to-outside.bin");
    fs::create_symlink(outside, workspace / "assets" / "generated" / "outside-folder");
    fs::create_symlink(workspace / "missing", workspace / "temp" / "dangling");
    // Leads back to its own parent, so a walk that followed it would come through assets again and
    // again.
    fs::create_symlink(workspace / "assets", workspace / "assets" / "cycle");
    fs::create_symlink(workspace / "assets" / "generated" / "a.png", outside / "into-workspace.png");
  }
};

// lstat describes the link and not its target. The struct starts zeroed, so a failed call gives 0.
std::int64_t link_size(const fs::path& link) {
  struct stat info {};
  lstat(link.c_str(), &info);
  return info.st_size;
}

TEST(StoreStorageMaintenance, UsageCountsLinksAsThemselvesAndNeverLoops) {
  LinkedWorkspace fx;
  bridge::Dispatcher dispatcher(fx.env.store());
  const auto reply = dispatcher.call("get_storage_usage", Json{{"workspaceDir", fx.workspace.string()}});
  ASSERT_TRUE(reply.ok) << reply.json;
  const Json usage = Json::parse(reply.json);
  const fs::path generated = fx.workspace / "assets" / "generated";
  const std::int64_t links = link_size(generated / "to-outside.bin") + link_size(generated / "outside-folder") +
                             link_size(fx.workspace / "assets" / "cycle");
  // Each link counts with its own few bytes; the 100000 bytes of big.bin do not appear.
  EXPECT_EQ(usage["generatedBytes"],
            100 + link_size(generated / "to-outside.bin") + link_size(generated / "outside-folder"));
  // The two image files give 100 + 10, and the three links under assets are added to that.
  EXPECT_EQ(usage["assetsBytes"], 110 + links);
  EXPECT_EQ(usage["tempBytes"], 5 + link_size(fx.workspace / "temp" / "dangling"));
  EXPECT_EQ(usage["logsBytes"], 7);
  EXPECT_EQ(usage["fileCount"], 8);  // a.png, u.png, 3 links under assets, t.tmp, dangling, l.log
  // Generated files are already part of the assets figure, so they must not enter the total a
  // second time.
  EXPECT_EQ(usage["totalBytes"], usage["assetsBytes"].get<std::int64_t>() + usage["tempBytes"].get<std::int64_t>() + 7);
  EXPECT_EQ(usage["errors"], Json::array());
  EXPECT_EQ(usage["workspaceDir"], fx.workspace.string());
}

TEST(StoreStorageMaintenance, UsageOfAWorkspaceWithoutTempIsZeroWithoutError) {
  testing::TempHome env;
  const fs::path workspace = env.root() / "ws";
  // Creates the workspace alone, so the temp folder measured below does not exist.
  fs::create_directories(workspace);
  std::vector<std::string> errors;
  const auto totals = store::dir_usage(workspace / "temp", errors);
  EXPECT_EQ(totals.bytes, 0);
  EXPECT_TRUE(errors.empty());
}

TEST(StoreStorageMaintenance, CleanupByAgeDeletesOnlyOldEntriesInsideAndKeepsLinkTargets) {
  LinkedWorkspace fx;
  const fs::path temp = fx.workspace / "temp";
  write(temp / "old.tmp", 30);
  write(temp / "nested" / "deep" / "old.tmp", 20);
  fs::create_directories(temp / "empty");
  write(temp / "new.tmp", 1);
  // Eight days is just past the seven-day limit used below. The files not aged here are new and
  // have to survive.
  age(temp / "old.tmp", 8 * 24h);
  age(temp / "nested" / "deep" / "old.tmp", 8 * 24h);
  // An old link inside that points outside: the link goes, its target stays.
  fs::create_symlink(fx.outside / "big.bin", temp / "old-link");
  const auto old = fs::file_time_type::clock::now() - 30 * 24h;
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(old.time_since_epoch()).count();
  const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  // AT_SYMLINK_NOFOLLOW sets the time of the link itself. Without it the call would age big.bin
  // and leave the link looking new.
  ASSERT_EQ(utimensat(AT_FDCWD, (temp / "old-link").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  std::vector<std::string> errors;
  const auto totals = store::cleanup_dir_by_age(temp, 7, errors);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Removed folders are not part of this count.
  EXPECT_EQ(totals.files, 3);  // old.tmp, deep/old.tmp, old-link
  // A link's own size is the length of the path it holds.
  EXPECT_EQ(totals.bytes, 50 + static_cast<std::int64_t>((fx.outside / "big.bin").string().size()));
  EXPECT_TRUE(fs::exists(fx.outside / "big.bin"));
  EXPECT_TRUE(fs::exists(temp / "new.tmp"));
  EXPECT_FALSE(fs::exists(temp / "nested")) << "emptied folders go";
  EXPECT_FALSE(fs::exists(temp / "empty")) << "an empty folder goes even when nothing in it was old";
  EXPECT_TRUE(fs::is_directory(temp)) << "the folder itself stays";

  // A link to a folder outside is never walked into.
  errors.clear();
  // Ages the outside file too, so that being new cannot be what keeps it.
  age(fx.outside / "big.bin", 400 * 24h);
  (void)store::cleanup_dir_by_age(fx.workspace / "assets" / "generated", 0, errors);
  EXPECT_TRUE(fs::exists(fx.outside / "big.bin"));
}

TEST(StoreStorageMaintenance, AFileModifiedExactlyAtTheCutoffStays) {
  testing::TempHome env;
  const fs::path folder = env.root() / "f";
  write(folder / "edge", 1);
  write(folder / "older", 1);
  // The comparison is strict and exact to the nanosecond: a time ending in 789 equals the cutoff
  // and stays, one ending in 788 is older and goes. The file system has to store times that finely
  // for the two files to differ.
  const auto cutoff = store::FileTime(std::chrono::seconds(1'700'000'000) + std::chrono::nanoseconds(123'456'789));
  // utimensat takes the access time first and the modification time second; both are set alike.
  const struct timespec edge[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
  const struct timespec older[2] = {{1'700'000'000, 123'456'788}, {1'700'000'000, 123'456'788}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder / "edge").c_str(), edge, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (folder / "older").c_str(), older, 0), 0);
  std::vector<std::string> errors;
  EXPECT_EQ(store::cleanup_dir_entries(folder, cutoff, errors).files, 1);
  EXPECT_TRUE(fs::exists(folder / "edge"));
  EXPECT_FALSE(fs::exists(folder / "older"));
}

TEST(StoreStorageMaintenance, CleanupCommandRemovesOldRecordsAndUploadsWhateverTheRetention) {
  testing::TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  // Pairs records that should go with records that should stay: failed against succeeded, draft
  // against final. The ages set below are the same within each table, so status or role must make
  // the difference.
  for (const auto& [kind, payload] :
       std::vector<std::pair<const char*, Json>>{{"task", {{"id", "t-failed"}, {"status", "failed"}}},
                                                 {"task", {{"id", "t-ok"}, {"status", "succeeded"}}},
                                                 {"toolRun", {{"id", "r-cancelled"}, {"status", "cancelled"}}},
                                                 {"asset", {{"id", "a-draft"}, {"assetRole", "draft"}}},
                                                 {"asset", {{"id", "a-final"}, {"assetRole", "final"}}},
                                                 {"log", {{"id", "l-old"}, {"level", "error"}}}}) {
    ASSERT_TRUE(store::upsert_runtime_record(env.store(), kind, payload).ok());
  }
  for (const char* table : {"task_records", "tool_runs", "generated_assets"}) {
    // The age is written straight into the rows, after the upserts, so that the records look eight
    // days old.
    testing::sql_exec(env.database_path(),
                      std::string("UPDATE ") + table + " SET updated_at = datetime('now', '-8 days')");
  }
  testing::sql_exec(env.database_path(), "UPDATE app_logs SET created_at = datetime('now', '-30 days')");
  // The command is given no workspace, so the files are placed under the app data folder.
  const fs::path uploads = env.app_data_dir() / "assets" / "uploads";
  write(uploads / "old.png", 9);
  age(uploads / "old.png", 8 * 24h);
  write(env.app_data_dir() / "temp" / "old.tmp", 4);
  age(env.app_data_dir() / "temp" / "old.tmp", 30 * 24h);

  bridge::Dispatcher dispatcher(env.store());
  // Zero for all three retentions leaves logs and temp files alone, however old they are. The old
  // failed task, cancelled run, draft asset and upload are removed all the same.
  auto reply = dispatcher.call(
      "run_storage_cleanup",
      Json{{"options", {{"logRetentionDays", 0}, {"tempRetentionDays", 0}, {"exportRetentionDays", 0}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  Json result = Json::parse(reply.json);
  EXPECT_EQ(result["deletedTasks"], 1);
  EXPECT_EQ(result["deletedToolRuns"], 1);
  EXPECT_EQ(result["deletedAssets"], 1);
  EXPECT_EQ(result["deletedUploadFiles"], 1);
  EXPECT_EQ(result["deletedLogs"], 0) << "logs are left alone";
  EXPECT_EQ(result["deletedTempFiles"], 0);
  // Just the 9 bytes of the upload; the 4-byte temp file is still there.
  EXPECT_EQ(result["deletedBytes"], 9);
  EXPECT_EQ(testing::sql_column(env.database_path(), "SELECT id FROM task_records"), std::vector<std::string>{"t-ok"});
  EXPECT_TRUE(fs::exists(env.app_data_dir() / "temp" / "old.tmp"));

  // With real retention values, the 30-day-old log and temp file pass their limits of 3 and 7 days
  // and are removed.
  reply = dispatcher.call(
      "run_storage_cleanup",
      Json{{"options", {{"logRetentionDays", 3}, {"tempRetentionDays", 7}, {"exportRetentionDays", 90}}}});
  ASSERT_TRUE(reply.ok) << reply.json;
  result = Json::parse(reply.json);
  EXPECT_EQ(result["deletedLogs"], 1);
  EXPECT_EQ(result["deletedTempFiles"], 1);
  EXPECT_EQ(testing::sql_column(env.database_path(), "SELECT count(*) FROM app_logs"), std::vector<std::string>{"0"});

  // The retention fields have no default: leaving one out fails the command with an error that
  // names it.
  reply = dispatcher.call("run_storage_cleanup", Json{{"options", {{"logRetentionDays", 1}}}});
  ASSERT_FALSE(reply.ok);
  EXPECT_NE(reply.json.find("tempRetentionDays"), std::string::npos);
}

TEST(StoreStorageMaintenance, DeletionIsConfinedByTheResolvedPath) {
  LinkedWorkspace fx;
  const fs::path generated = fx.workspace / "assets" / "generated";
  write(generated / "b.png", 1);
  write(fx.env.app_data_dir() / "assets" / "d.png", 1);
  const std::string ws = fx.workspace.string();
  const struct {
    fs::path path;
    std::optional<std::string> workspace;
    const char* answer;  // "true", "false" or the error text
  } cases[] = {
      {generated / "b.png", ws, "true"},
      {generated / "b.png", ws, "false"},  // already gone
      {generated / "a.png", std::nullopt, files::kRefuseOutsideDelete},
      {generated / "to-outside.bin", ws, files::kRefuseOutsideDelete},
      {generated, ws, files::kOnlyFilesDeletable},
      {fx.workspace / "temp" / "dangling", ws, "false"},
      {fx.env.app_data_dir() / "assets" / "d.png", ws, "true"},  // the app data folder is always allowed
      {fx.outside / "into-workspace.png", ws, "true"},           // the resolved file inside is removed
  };
  // The cases run in order and build on each other. The second repeats the first to show that a
  // file already gone answers false and not an error, and a.png has to survive its refusal without
  // a workspace because the last case removes it through the outside link.
  for (const auto& c : cases) {
    auto deleted = files::delete_local_file(c.path.string(), c.workspace);
    // Folds the three possible outcomes into one string so that the table can hold them in a
    // single column.
    const std::string answer = deleted.ok() ? (*deleted ? "true" : "false") : deleted.error();
    EXPECT_EQ(answer, c.answer) << c.path;
  }
  EXPECT_TRUE(fs::exists(fx.outside / "big.bin")) << "a link's target outside is never deleted";
  // Looks at the link itself; its target is gone by now, so exists() would answer false.
  EXPECT_TRUE(fs::is_symlink(fx.outside / "into-workspace.png")) << "the outside link itself stays";
  EXPECT_FALSE(fs::exists(generated / "a.png"));
  // The explicit length of 8 keeps the zero byte and the y after it in the string; without it the
  // path would end at x. Such a path must give an error.
  EXPECT_FALSE(files::delete_local_file(std::string("/tmp/x\0y", 8), ws).ok());
}

TEST(StoreStorageMaintenance, FindFilesByNames) {
  testing::TempHome env;
  const fs::path root = env.root() / "r";
  write(root / "Top.PNG", 1);
  write(root / "a" / "Ä.png", 1);
  write(root / "a" / "b" / "deep.png", 1);
  const auto find = [&](std::vector<std::string> names, std::optional<std::int64_t> depth) {
    auto found = files::find_files_by_names(root.string(), names, depth);
    EXPECT_TRUE(found.ok());
    // A failed search yields a null value, which matches none of the expected objects.
    return found.ok() ? *found : Json();
  };
  // Names are trimmed and compared without regard to case, also beyond ASCII, and the answer is
  // keyed by the trimmed, lower-case name. The paths keep the spelling found on disk.
  EXPECT_EQ(find({"top.png", " ä.PNG "}, std::nullopt),
            (Json{{"top.png", (root / "Top.PNG").string()}, {"ä.png", (root / "a" / "Ä.png").string()}}));
  // Depth 0 does not even look at the files directly in the root; depth 1 covers those and nothing
  // below.
  EXPECT_EQ(find({"top.png"}, 0), Json::object());
  EXPECT_EQ(find({"deep.png", "top.png"}, 1), (Json{{"top.png", (root / "Top.PNG").string()}}));
  // deep.png lies two folders down, so it is on the third level and depth 3 is enough to reach it.
  EXPECT_EQ(find({"deep.png"}, 3).size(), 1u);
  EXPECT_EQ(find({"deep.png"}, 50).size(), 1u);
  // A name that is blank after trimming is ignored and is not an error.
  EXPECT_EQ(find({"  "}, std::nullopt), Json::object());
  // A missing root is an error, unlike a search that finds nothing.
  auto missing = files::find_files_by_names((root / "nope").string(), {"x"}, std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), files::kSearchRootMissing);
}

TEST(StoreStorageMaintenance, MigrationCopiesWithoutOverwritingAndSkipsLinks) {
  LinkedWorkspace fx;
  const fs::path target = fx.env.root() / "new-ws";
  // Three bytes against ten in the source, so the size check below can tell whether the file was
  // replaced.
  write(target / "assets" / "uploads" / "u.png", 3);  // already there: skipped, not replaced
  // The spaces around the source path are trimmed, as the reported source folder shows.
  auto result = files::migrate_workspace_files("  " + fx.workspace.string() + " ", target.string());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->source_workspace_dir, fx.workspace.string());
  EXPECT_EQ(result->copied_files, 2);   // a.png, l.log
  EXPECT_EQ(result->skipped_files, 4);  // u.png and three links
  EXPECT_EQ(result->failed_files, 0);
  // a.png has 100 bytes and l.log has 7. The temp folder is not migrated, so its file and its
  // dangling link appear in none of the counts.
  EXPECT_EQ(result->copied_bytes, 107);
  EXPECT_EQ(fs::file_size(target / "assets" / "uploads" / "u.png"), 3u);
  EXPECT_FALSE(fs::exists(target / "temp"));
  EXPECT_FALSE(fs::exists(target / "assets" / "generated" / "to-outside.bin"));
  // One message for each skipped link; the file that was already there is counted but not
  // reported.
  EXPECT_EQ(result->errors.size(), 3u);
  for (const auto& error : result->errors) EXPECT_EQ(error.rfind("跳过符号链接 .../", 0), 0u) << error;

  auto again = files::migrate_workspace_files(fx.workspace.string(), target.string());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->copied_files, 0);
  // The two files copied before now exist as well, so they join u.png and the three links: 2 + 1 +
  // 3.
  EXPECT_EQ(again->skipped_files, 6);

  // Covers the source itself, a folder in it that does not exist yet, and a link that resolves
  // back into it. Copying to such a target would feed the copy its own output.
  for (const fs::path& inside : {fx.workspace, fx.workspace / "assets" / "sub", fx.workspace / "assets" / "cycle"}) {
    auto refused = files::migrate_workspace_files(fx.workspace.string(), inside.string());
    ASSERT_FALSE(refused.ok()) << inside;
    EXPECT_EQ(refused.error(), files::kTargetInsideSource);
  }
  // The parent of the source is a valid target, since it lies outside the tree being copied.
  auto parent = files::migrate_workspace_files(fx.workspace.string(), fx.env.root().string());
  EXPECT_TRUE(parent.ok());
  auto missing = files::migrate_workspace_files((fx.env.root() / "nope").string(), target.string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), files::kSourceWorkspaceMissing);
}

TEST(StoreStorageMaintenance, SelectWorkspaceAnswersTheChosenLayoutOrNull) {
  testing::TempHome env;
  testing::FakePlatform platform;
  bridge::Dispatcher dispatcher(env.store());
  const bridge::CommandContext context{&platform, "main"};
  // The fake platform has no folder chosen yet, which stands for a cancelled dialog: the command
  // succeeds and answers null.
  auto reply = dispatcher.call("select_workspace_dir", Json::object(), context);
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "null");
  EXPECT_EQ(platform.last_title, files::kSelectWorkspaceTitle);
  EXPECT_EQ(platform.last_start_dir, env.app_data_dir());

  // The name holds a space and non-ASCII characters, so the path must come through the JSON reply
  // unchanged.
  platform.chosen_folder = env.root() / "工作 区";
  reply = dispatcher.call("select_workspace_dir", Json::object(), context);
  ASSERT_TRUE(reply.ok) << reply.json;
  const Json info = Json::parse(reply.json);
  EXPECT_EQ(info["usingCustomWorkspace"], true);
  EXPECT_EQ(info["workspaceDir"], (env.root() / "工作 区").string());
  // The test does not create this folder, so choosing a workspace has to lay out its subfolders as
  // well.
  EXPECT_TRUE(fs::is_directory(env.root() / "工作 区" / "assets" / "exports"));
}

}  // namespace
}  // namespace merx
