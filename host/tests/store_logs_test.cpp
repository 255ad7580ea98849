/*
 * Checks how log entries are appended, pruned and told apart as routine, against a real database
 * in a temporary home. Entries go in through the store and are read back with plain SQL, so the
 * log table and its search table are compared without the tested code in between. Pruning runs
 * through the dispatcher, because its options and its reply are JSON. Row ages are rewritten in
 * SQL after the append and before the prune, an order the age limits depend on.
 */
#include "bridge/dispatcher.hpp"
#include "store/logs.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merx {
namespace {
using testing::sql_column;
using testing::sql_exec;
using testing::TempHome;
using Ids = std::vector<std::string>;

// An entry without a usable id is passed over and the call still succeeds. Of the seven elements
// sent, the empty, blank, numeric and missing ids and the bare string are dropped, which leaves
// two.
TEST(StoreLogs, AppendWritesUsableEntriesWithTheirIdAsSent) {
  TempHome env;
  ASSERT_TRUE(store::append_runtime_logs(env.store(), Json::array()).ok());
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM app_logs"), Ids{"0"});
  ASSERT_TRUE(
      store::append_runtime_logs(
          env.store(),
          Json::parse(R"([{"id":" l1 ","message":"padded"},{"id":""},{"id":"  "},{"id":5},{"message":"no id"},"text",)"
                      R"({"id":"l2","level":"error","message":"失败了"}])"))
          .ok());
  // The blanks around l1 must survive in both tables: an id is tested for being blank but stored
  // untrimmed, unlike the row id of an upserted record.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs ORDER BY id"), (Ids{" l1 ", "l2"}));
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs_fts ORDER BY id"), (Ids{" l1 ", "l2"}));
}

// Entries with their row times set to a number of days (or hours) ago.
struct Entry {
  const char* id;
  const char* level;  // nullptr: no level
  const char* event;
  // Turned into whole minutes for the UPDATE below: 0.04 days is 57.6 minutes and ends as 57.
  double days_ago;
};

const Entry kEntries[] = {
    {"e-old", "error", "x", 40},         {"e-new", "error", "x", 10},
    {"w-old", "warning", "x", 40},       {"w1", "warning", "x", 1},
    {"w2", "warning", "x", 2},           {"w3", "warning", "x", 5},
    {"i-nolevel", nullptr, "x", 40},     {"i-routine", "info", "tool_window.closed", 4},
    {"i-other", "info", "roi.saved", 5}, {"d-fresh", "debug", "x", 0.04},
    {"d-mid", "debug", "x", 2},          {"d-5", "debug", "x", 5},
};

// One number serves errors, warnings and info, so a case spells out just the limits it is about.
Json prune_options(int days, int debug_days, int short_days, int keep_errors, int keep_warnings, int keep_debug,
                   int keep_info = 100) {
  return {{"errorRetentionDays", days},       {"warningRetentionDays", days},
          {"infoRetentionDays", days},        {"debugRetentionDays", debug_days},
          {"shortRetentionDays", short_days}, {"keepErrors", keep_errors},
          {"keepWarnings", keep_warnings},    {"keepInfo", keep_info},
          {"keepDebug", keep_debug}};
}

// In the first case the 40-day rows pass the 30-day limit, i-routine (4 days) passes the short
// limit of 3, and d-mid and d-5 pass the debug limit of 1. Of w1, w2 and w3 the cap of 2 then
// drops the oldest, w3. In the second case d-5 still goes, since debug entries count as routine.
TEST(StoreLogs, PruneByLevelAgeShortRetentionAndCaps) {
  const struct {
    const char* name;
    Json options;
    Ids remaining;
  } cases[] = {
      {"age by level; debug 0 counts as 1; warnings capped at 2",
       prune_options(30, 0, 3, 100, 2, 100),
       {"d-fresh", "e-new", "i-other", "w1", "w2"}},
      {"routine entries follow the short retention",
       prune_options(30, 30, 3, 100, 100, 100),
       {"d-fresh", "d-mid", "e-new", "i-other", "w1", "w2", "w3"}},
      // Capped first, info would keep i-routine (4 days, the newest) and lose i-other, then lose i-routine too.
      {"short retention runs before the caps",
       prune_options(30, 30, 3, 100, 100, 100, 1),
       {"d-fresh", "d-mid", "e-new", "i-other", "w1", "w2", "w3"}},
      {"caps keep the newest; keep 0 removes the level",
       prune_options(365, 365, 365, 0, 100, 1),
       {"d-fresh", "i-nolevel", "i-other", "i-routine", "w-old", "w1", "w2", "w3"}},
  };
  for (const auto& c : cases) {
    // A new home per case, so that pruning starts from all twelve entries again.
    TempHome env;
    Json entries = Json::array();
    for (const auto& e : kEntries) {
      Json entry = {{"id", e.id}, {"event", e.event}, {"message", std::string("entry ") + e.id}};
      // The key is left out rather than set to null, so i-nolevel really has no level.
      if (e.level != nullptr) entry["level"] = e.level;
      entries.push_back(entry);
    }
    ASSERT_TRUE(store::append_runtime_logs(env.store(), entries).ok());
    for (const auto& e : kEntries) {
      sql_exec(env.database_path(), "UPDATE app_logs SET created_at = datetime('now', '-" +
                                        std::to_string(static_cast<int>(e.days_ago * 24 * 60)) +
                                        " minutes') WHERE id = '" + e.id + "'");
    }

    bridge::Dispatcher dispatcher(env.store());
    const auto reply = dispatcher.call("prune_runtime_logs", {{"options", c.options}});
    ASSERT_TRUE(reply.ok) << c.name << ": " << reply.json;
    const Json result = Json::parse(reply.json);
    EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs ORDER BY id"), c.remaining) << c.name;
    // Comparing the dumped text pins the whole reply, with no further keys. The first case keeps 5
    // of 12 rows and so reports 7 deleted.
    EXPECT_EQ(
        result.dump(),
        Json({{"deletedLogs", std::size(kEntries) - c.remaining.size()}, {"remainingLogs", c.remaining.size()}}).dump())
        << c.name;
    // The reported remainder must also agree with what the ordinary count answers for logs.
    auto counted = store::count_runtime_records(env.store(), *store::RuntimeQueryOptions::from_json({{"kind", "log"}}));
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, result["remainingLogs"].get<std::int64_t>()) << c.name;
    // The search table is refilled from what is left.
    EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs_fts ORDER BY id"), c.remaining) << c.name;
  }
}

TEST(StoreLogs, ExpiredRowsThatCannotBeReadFailWithTheRowContext) {
  TempHome env;
  ASSERT_TRUE(env.store().initialize().ok());
  // A view whose second row SQLite cannot read: the first row is read (and not kept), the second fails.
  sql_exec(env.database_path(),
           "CREATE TABLE raw_rows (id TEXT PRIMARY KEY, raw TEXT, created_at TEXT);"
           "INSERT INTO raw_rows VALUES ('a', '{\"level\":\"info\"}', '2000-01-01 00:00:00'),"
           " ('b', 'not json', '2000-01-01 00:00:00');"
           "CREATE VIEW unreadable_rows AS SELECT rowid AS rowid, id, json(raw) AS payload, created_at FROM raw_rows;");
  auto connection = env.store().open();
  ASSERT_TRUE(connection.ok());
  // Dates in 2000 are past a limit of 0 days, so both rows are candidates and reading reaches the
  // broken one.
  auto deleted = store::delete_payload_rows_by_age(*connection, "unreadable_rows", "created_at", 0,
                                                   [](const Json&) { return false; });
  ASSERT_FALSE(deleted.ok());
  // Searched for inside the message, because other text stands before the colon.
  EXPECT_NE(deleted.error().find(": 读取过期运行时记录行失败：malformed JSON"), std::string::npos) << deleted.error();
}

// Debug is routine whatever the event. Info, or no level at all, is routine for certain events,
// and a warning is not, even with an event that is routine at info level.
TEST(StoreLogs, RoutineEntries) {
  EXPECT_TRUE(store::is_routine_log_entry({{"level", "debug"}, {"event", "anything"}}));
  EXPECT_TRUE(store::is_routine_log_entry({{"level", "info"}, {"event", "app.version_current"}}));
  EXPECT_TRUE(store::is_routine_log_entry({{"event", "storage.startup_temp_cleanup_completed"}}));
  EXPECT_FALSE(store::is_routine_log_entry({{"level", "info"}, {"event", "roi.saved"}}));
  EXPECT_FALSE(store::is_routine_log_entry({{"level", "warning"}, {"event", "tool_window.closed"}}));
}

}  // namespace
}  // namespace merx
