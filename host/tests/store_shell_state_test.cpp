/*
 * Checks how the shell's state document is saved, decoded and combined with the record tables.
 * Documents are stored either through the save path or as raw text in app_state, which also allows
 * old and malformed ones, and are then read back through the load_state command or the store
 * function. Lists such as tasks and logs come from the document while the tables are empty and
 * from the tables once they hold records; providers continue to come from the document.
 */
#include "bridge/dispatcher.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/shell_state.hpp"
#include "support/records_db.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merx {
namespace {
using testing::ids_of;
using testing::sql_column;
using testing::sql_exec;
using testing::TempHome;
using Ids = std::vector<std::string>;

Json load(TempHome& env) {
  bridge::Dispatcher dispatcher(env.store());
  const auto reply = dispatcher.call("load_state", Json::object());
  EXPECT_TRUE(reply.ok) << reply.json;
  return Json::parse(reply.json);
}

// Asks the store directly so that the bare error text can be compared. An unexpected success
// returns an empty string, because there is no error to read in that case.
std::string load_error(TempHome& env) {
  auto state = store::load_state(env.store());
  EXPECT_FALSE(state.ok());
  return state.ok() ? std::string() : state.error();
}

// Goes around save_state so that a test can store text which saving would never produce. The store
// is initialized first because the INSERT needs the app_state table to exist.
void store_document(TempHome& env, const std::string& json) {
  ASSERT_TRUE(env.store().initialize().ok());
  std::string quoted;
  // Doubles single quotes, as an SQL string literal requires: it's becomes it''s.
  for (char ch : json) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  sql_exec(env.database_path(), "INSERT INTO app_state (key, value) VALUES ('runtime_state', '" + quoted + "')");
}

TEST(StoreShellState, FreshDatabaseAnswersTheDefaultDocument) {
  TempHome env;
  EXPECT_EQ(load(env).dump(),
            R"({"tasks":[],"assets":[],"logs":[],"providers":[],"keyPresence":{},"roiHistory":[],"toolRuns":[],)"
            R"("preferences":null})");
  // Loading the defaults must not write them back, so app_state stays empty.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM app_state"), Ids{"0"});
}

TEST(StoreShellState, SaveKeepsTheShellFieldsAndWritesOnlyUsableLogs) {
  TempHome env;
  bridge::Dispatcher dispatcher(env.store());
  // Of the three logs, one has a blank id and one has none, so just a can be stored. The task and
  // the ROI entry are there to show that saving does not carry them into their tables.
  const Json state = {{"tasks", {{{"id", "t1"}}}},
                      {"assets", Json::array()},
                      {"logs", {{{"id", "  "}, {"message", "blank"}}, {{"id", "a"}, {"message", "kept"}}, {{"x", 1}}}},
                      {"providers", {{{"id", "apimart"}, {"name", "APIMart"}}}},
                      {"keyPresence", {{"apimart", true}}},
                      {"roiHistory", {{{"id", "r1"}}}},
                      {"toolRuns", nullptr},
                      {"preferences", {{"queueConcurrency", 3}}}};
  const auto reply = dispatcher.call("save_state", {{"state", state}});
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "true");
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM app_logs"), Ids{"a"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"), Ids{"0"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM roi_history_records"), Ids{"0"});
  // The record lists are emptied in the stored document, and the null toolRuns becomes an empty
  // list as well. Providers, key presence and preferences are kept as sent.
  EXPECT_EQ(
      sql_column(env.database_path(), "SELECT value FROM app_state WHERE key = 'runtime_state'"),
      Ids{R"({"tasks":[],"assets":[],"logs":[],"providers":[{"id":"apimart","name":"APIMart"}],)"
          R"("keyPresence":{"apimart":true},"roiHistory":[],"toolRuns":[],"preferences":{"queueConcurrency":3}})"});

  // The stored log makes the tables non-empty: the next load answers the records from them.
  const Json loaded = load(env);
  EXPECT_EQ(ids_of(loaded["logs"]), Ids{"a"});
  // The t1 sent with the save is gone: it reached neither the table nor the stored document.
  EXPECT_EQ(loaded["tasks"], Json::array());
  EXPECT_EQ(loaded["providers"], state["providers"]);
}

TEST(StoreShellState, DecodingOfStoredDocuments) {
  {
    TempHome env;
    // Leaves out keyPresence, roiHistory and toolRuns. The first defaults to an empty object but
    // the two lists to null, unlike on a fresh database, where they are empty lists.
    store_document(env, R"({"tasks":[],"assets":[],"logs":[],"providers":[{"id":"p"}],"preferences":{"a":1}})");
    const Json loaded = load(env);
    EXPECT_EQ(loaded["keyPresence"], Json::object());
    EXPECT_TRUE(loaded["roiHistory"].is_null());
    EXPECT_TRUE(loaded["toolRuns"].is_null());
    EXPECT_EQ(loaded["preferences"], Json({{"a", 1}}));
  }
  {
    TempHome env;
    // The logs list has no default, so a document without it is refused with the field's name.
    store_document(env, R"({"tasks":[],"assets":[],"providers":[]})");
    EXPECT_EQ(load_error(env), "missing field `logs`");
  }
  {
    TempHome env;
    // A presence value must be a boolean; the string "yes" fails the whole load.
    store_document(env, R"({"tasks":[],"assets":[],"logs":[],"providers":[],"keyPresence":{"p":"yes"}})");
    EXPECT_NE(load_error(env).find("keyPresence"), std::string::npos);
  }
  {
    TempHome env;
    store_document(env, "{not json");
    const std::string error = load_error(env);
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    // A broken document must not be reported as a database error.
    EXPECT_EQ(error.find("sqlite_"), std::string::npos) << error;
    // save_state still works and replaces the broken document.
    ASSERT_TRUE(store::save_state(env.store(), store::PersistedState{}).ok());
    EXPECT_TRUE(store::load_state(env.store()).ok());
  }
}

TEST(StoreShellState, LegacyRecordsAreImportedOnceThenAnsweredFromTheTables) {
  TempHome env;
  store_document(env, R"({"tasks":[{"id":"t1","toolName":"旧任务一"},{"id":" t2 ","toolName":"旧任务二"},{"id":""},)"
                      R"({"id":"t3","toolName":"旧任务三"}],"assets":[],"logs":[],"providers":[],)"
                      R"("toolRuns":[{"id":"run1"}],"roiHistory":null})");
  // This first load both imports the records and answers them. The entry with the empty id is
  // answered but gets no row, so four tasks come back and three are stored.
  const Json first = load(env);
  // Answered exactly as decoded, the entry without an id included.
  EXPECT_EQ(ids_of(first["tasks"]), (Ids{"t1", " t2 ", "", "t3"}));
  // The id keeps its spaces in the table, and a space sorts before a letter.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM task_records ORDER BY id"), (Ids{" t2 ", "t1", "t3"}));
  EXPECT_EQ(sql_column(env.database_path(), "SELECT id FROM tool_runs"), Ids{"run1"});
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records_fts"), Ids{"3"});

  // Gives t3 second 2, between t1 and the spaced t2. The resulting order, newest first, differs
  // from the order of import and from its reverse, so only updated_at can explain it.
  sql_exec(env.database_path(),
           "UPDATE task_records SET updated_at = '2024-01-01 00:00:0' || "
           "CASE id WHEN 't1' THEN '1' WHEN ' t2 ' THEN '3' ELSE '2' END");
  const Json second = load(env);
  EXPECT_EQ(ids_of(second["tasks"]), (Ids{" t2 ", "t3", "t1"}));
  EXPECT_EQ(ids_of(second["toolRuns"]), Ids{"run1"});
  // The document had null here; an answer from the empty table is a list.
  EXPECT_EQ(second["roiHistory"], Json::array());
  // Still three rows, so the second load did not import the document again.
  EXPECT_EQ(sql_column(env.database_path(), "SELECT COUNT(*) FROM task_records"), Ids{"3"});
}

TEST(StoreShellState, LogsComeBackByPayloadTimeElseRowTime) {
  TempHome env;
  ASSERT_TRUE(
      store::upsert_runtime_record(env.store(), "log", {{"id", "old"}, {"createdAt", "2024-01-01T00:00:00.000Z"}})
          .ok());
  ASSERT_TRUE(store::upsert_runtime_record(env.store(), "log", {{"id", "untimed"}}).ok());
  ASSERT_TRUE(
      store::upsert_runtime_record(env.store(), "log", {{"id", "new"}, {"createdAt", "2024-03-01T00:00:00.000Z"}})
          .ok());
  // Puts the row time of the log without createdAt between the two payload times, so it has to
  // land in the middle. The months differ, so the two time formats cannot affect the order.
  sql_exec(env.database_path(), "UPDATE app_logs SET created_at = '2024-02-01 00:00:00' WHERE id = 'untimed'");
  EXPECT_EQ(ids_of(load(env)["logs"]), (Ids{"new", "untimed", "old"}));
}

}  // namespace
}  // namespace merx
