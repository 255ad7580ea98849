#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

#include <optional>

namespace merx::store {

class Store;

// The shell-state document. Record arrays are opaque except for each entry's `id`.
struct PersistedState {
  Json tasks = Json::array();
  Json assets = Json::array();
  Json logs = Json::array();
  Json providers = Json::array();
  Json key_presence = Json::object();
  std::optional<Json> roi_history = Json::array();  // nothing = null
  std::optional<Json> tool_runs = Json::array();    // nothing = null
  Json preferences = nullptr;

  // Required: tasks, assets, logs, providers. Absent keyPresence is {}, absent roiHistory/toolRuns/preferences
  // null. A missing required field or a field of the wrong type answers the decoder's text.
  static Result<PersistedState> decode(const Json& document);
  Json to_json() const;
};

Result<PersistedState> load_shell_state(Connection& connection);
Status migrate_legacy_state_to_structured_tables(Connection& connection, const PersistedState& document);

Status save_state(Store& store, const PersistedState& state);
Result<PersistedState> load_state(Store& store);

}  // namespace merx::store
