/*
 * Moves the shell state between one JSON document in `app_state` and the per-record tables.
 * Loading decodes the document first, then lets table rows replace its record arrays; the
 * document's own arrays are imported only when all five tables are empty. Saving writes log
 * entries as rows and then stores a reduced document with the providers, key presence and
 * preferences.
 */
#include "store/shell_state.hpp"

#include "core/text.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <string>
#include <vector>

namespace merx::store {
namespace {

// The answer is a copy, so `document` stays whole. A null value counts as the wrong type here,
// unlike in optional_array.
Result<Json> required_array(const Json& document, const char* key) {
  const auto it = document.find(key);
  if (it == document.end()) return fail(std::string("missing field `") + key + "`");
  if (!it->is_array()) return fail(std::string("invalid type for `") + key + "`: expected an array");
  return *it;
}

// Three outcomes: a failure for a wrong type, a success holding nothing for an absent or null
// field, and a success holding the array. Callers must test the Result before the optional inside
// it.
Result<std::optional<Json>> optional_array(const Json& document, const char* key) {
  const auto it = document.find(key);
  if (it == document.end() || it->is_null()) return std::optional<Json>();
  if (!it->is_array()) return fail(std::string("invalid type for `") + key + "`: expected an array or null");
  return std::optional<Json>(*it);
}

// Legacy arrays and their tables, in import order.
struct LegacyArray {
  // Borrowed: the array must outlive this entry.
  const Json* entries;
  std::string_view table;
};

}  // namespace

// Stops at the first problem, checking the required arrays in the order listed below. For
// {"tasks":[],"assets":{}} the answer is the wrong-type error for `assets`; the missing `logs`
// goes unreported.
Result<PersistedState> PersistedState::decode(const Json& document) {
  if (!document.is_object()) return fail("invalid type: expected a shell-state object");
  PersistedState state;
  const std::pair<const char*, Json*> required[] = {
      {"tasks", &state.tasks}, {"assets", &state.assets}, {"logs", &state.logs}, {"providers", &state.providers}};
  for (const auto& [key, target] : required) {
    auto value = required_array(document, key);
    if (!value) return fail(value.error());
    *target = std::move(value).value();
  }
  // An explicit null fails here, since it is present but not an object; only an absent key keeps
  // the empty default.
  if (const auto it = document.find("keyPresence"); it != document.end()) {
    if (!it->is_object()) return fail("invalid type for `keyPresence`: expected an object");
    for (const auto& [provider, present] : it->items()) {
      if (!present.is_boolean()) {
        return fail("invalid type for `keyPresence." + provider + "`: expected a boolean");
      }
    }
    state.key_presence = *it;
  }
  // Assigned even when it holds nothing, because the member starts as an empty array while an
  // absent or null field must read as nothing.
  auto roi_history = optional_array(document, "roiHistory");
  if (!roi_history) return fail(roi_history.error());
  state.roi_history = std::move(roi_history).value();
  auto tool_runs = optional_array(document, "toolRuns");
  if (!tool_runs) return fail(tool_runs.error());
  state.tool_runs = std::move(tool_runs).value();
  if (const auto it = document.find("preferences"); it != document.end()) state.preferences = *it;
  return state;
}

// Writes each key even when its value is empty, so the result has the fields decode requires.
// Nothing becomes null, which optional_array turns back into nothing.
Json PersistedState::to_json() const {
  Json out = Json::object();
  out["tasks"] = tasks;
  out["assets"] = assets;
  out["logs"] = logs;
  out["providers"] = providers;
  out["keyPresence"] = key_presence;
  out["roiHistory"] = roi_history ? *roi_history : Json(nullptr);
  out["toolRuns"] = tool_runs ? *tool_runs : Json(nullptr);
  out["preferences"] = preferences;
  return out;
}

Result<PersistedState> load_shell_state(Connection& connection) {
  auto statement = connection.prepare("SELECT value FROM app_state WHERE key = 'runtime_state'");
  if (!statement) return fail(statement.error().describe("读取运行时外壳状态"));
  auto row = statement->step();
  if (!row) return fail(row.error().describe("读取运行时外壳状态"));
  // Without a stored row the defaults apply, so roi_history and tool_runs are empty arrays here,
  // not nothing.
  if (!*row) return PersistedState{};
  Json document;
  // The parser reports bad text by throwing; callers of this function expect a failed Result
  // instead.
  try {
    document = json::parse_stored(statement->column_text(0));
  } catch (const std::exception& error) {
    return fail(std::string(error.what()));
  }
  return PersistedState::decode(document);
}

Status migrate_legacy_state_to_structured_tables(Connection& connection, const PersistedState& document) {
  // `arrays` points at this when an optional array holds nothing, so it has to live as long as the
  // import loop.
  const Json empty = Json::array();
  const LegacyArray arrays[] = {
      {&document.tasks, "task_records"},
      {&document.assets, "generated_assets"},
      {&document.logs, "app_logs"},
      {document.tool_runs ? &*document.tool_runs : &empty, "tool_runs"},
      {document.roi_history ? &*document.roi_history : &empty, "roi_history_records"},
  };
  PayloadWriter writer(connection);
  auto imported = with_committed_writes(connection, [&]() -> Status {
    for (const auto& array : arrays) {
      for (const Json& entry : *array.entries) {
        auto id = usable_record_id(entry);
        if (!id) continue;
        if (auto saved = writer.save(array.table, *id, entry); !saved) return saved;
      }
    }
    return {};
  });
  if (!imported) return imported;
  // Reached only after a successful import. The log search table is not rebuilt here.
  if (auto rebuilt = rebuild_runtime_record_fts(connection, "task_records"); !rebuilt) return rebuilt;
  return rebuild_runtime_record_fts(connection, "generated_assets");
}

// Of the record arrays in `state`, only the logs are written. A failed log write returns before
// the document is touched, so the stored row keeps its former value.
Status save_state(Store& store, const PersistedState& state) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  PayloadWriter writer(*connection);
  auto logs = with_committed_writes(*connection, [&]() -> Status {
    for (const Json& entry : state.logs) {
      auto id = usable_record_id(entry);
      if (!id) continue;
      if (auto saved = writer.save("app_logs", *id, entry); !saved) return saved;
    }
    return {};
  });
  if (!logs) return logs;

  // The record arrays stay at their defaults and are stored as [], which satisfies decode on the
  // next load and replaces any arrays the old document carried.
  PersistedState stored;
  stored.providers = state.providers;
  stored.key_presence = state.key_presence;
  stored.preferences = state.preferences;
  auto statement = connection->prepare(
      "INSERT INTO app_state (key, value, updated_at) VALUES ('runtime_state', ?1, CURRENT_TIMESTAMP) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP");
  if (!statement) return fail(statement.error().describe("保存运行时外壳状态"));
  // The temporary text may end with this line, because bind makes SQLite copy it.
  statement->bind(1, to_json_text(stored.to_json()));
  if (auto done = statement->run(); !done) return fail(done.error().describe("保存运行时外壳状态"));
  return {};
}

Result<PersistedState> load_state(Store& store) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto document = load_shell_state(*connection);
  if (!document) return fail(document.error());

  // The order is fixed: lists[0] to lists[4] below are read back by position.
  const std::pair<std::string_view, std::string_view> tables[] = {{"task_records", "updated_at"},
                                                                  {"generated_assets", "updated_at"},
                                                                  {"app_logs", "created_at"},
                                                                  {"tool_runs", "updated_at"},
                                                                  {"roi_history_records", "updated_at"}};
  std::vector<Json> lists;
  bool any = false;
  for (const auto& [table, time_column] : tables) {
    auto rows = load_payload_rows(*connection, table, time_column);
    if (!rows) return fail(rows.error());
    any = any || !rows->empty();
    lists.emplace_back(Json(std::move(rows).value()));
  }
  // One row in any table makes the tables the source for all five arrays. With three logs and no
  // task rows, tasks becomes [] even if the document still lists some.
  if (any) {
    PersistedState answer = std::move(document).value();
    answer.tasks = std::move(lists[0]);
    answer.assets = std::move(lists[1]);
    answer.logs = std::move(lists[2]);
    answer.tool_runs = std::move(lists[3]);
    answer.roi_history = std::move(lists[4]);
    return answer;
  }
  // The import only reads the document, so this load answers its arrays as stored, including
  // entries skipped for lack of a usable id.
  if (auto imported = migrate_legacy_state_to_structured_tables(*connection, *document); !imported) {
    return fail(imported.error());
  }
  return document;
}

}  // namespace merx::store
