// Tool windows: one native window per tool, labelled "tool-" + the tool id, kept in step with the main window
// through three events.
#include "bridge/tool_windows.hpp"

#include "core/app_paths.hpp"
#include "core/text.hpp"
#include "store/runtime_db.hpp"
#include "store/shell_state.hpp"

namespace merx::bridge {
namespace {

bool is_tool_id_character(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
}

void emit_to_main(platform::WindowSystem& windows, const char* event, const Json& payload) {
  // The main window may be gone (the application is closing); nothing is left to tell.
  (void)windows.emit_to(kMainWindowLabel, event, to_json_text(payload));
}

std::string title_or_empty(platform::WindowSystem& windows, const std::string& label) {
  return windows.title(label).value_or(std::string());
}

}  // namespace

std::optional<std::string> normalize_tool_id(std::string_view raw) {
  const std::string trimmed = text::trim(std::string(raw));
  if (trimmed.empty()) return std::nullopt;
  for (const char ch : trimmed) {
    if (!is_tool_id_character(ch)) return std::nullopt;
  }
  return trimmed;
}

bool is_tool_window_label(std::string_view label) { return label.starts_with(kToolWindowPrefix); }

std::string tool_id_of_label(std::string_view label) {
  return std::string(is_tool_window_label(label) ? label.substr(std::string_view(kToolWindowPrefix).size()) : label);
}

Json tool_window_event(const std::string& label, const std::string& title) {
  Json event = Json::object();
  event["toolId"] = tool_id_of_label(label);
  event["label"] = label;
  event["title"] = title;
  return event;
}

Result<bool> open_tool_window(platform::WindowSystem& windows, std::string_view tool_id, const std::string& title) {
  const auto id = normalize_tool_id(tool_id);
  if (!id) return fail(kInvalidToolId);
  const std::string label = kToolWindowPrefix + *id;
  if (windows.exists(label)) {
    windows.raise(label);
  } else {
    platform::WindowRequest request;
    request.label = label;
    request.title = title;
    // The id needs no escaping: its characters are all allowed in a query as they are.
    request.page = "/?toolId=" + *id;
    if (auto error = windows.create(request)) return fail(*error);
  }
  emit_to_main(windows, kToolWindowOpenedEvent, tool_window_event(label, title));
  return true;
}

bool close_tool_windows(platform::WindowSystem& windows) {
  for (const auto& label : windows.open_labels()) {
    if (is_tool_window_label(label)) (void)windows.request_close(label);
  }
  return true;
}

Json list_open_tool_windows(platform::WindowSystem& windows) {
  Json list = Json::array();
  for (const auto& label : windows.open_labels()) {
    if (is_tool_window_label(label)) list.push_back(tool_window_event(label, title_or_empty(windows, label)));
  }
  return list;
}

Result<Json> load_tool_window_bootstrap_state(store::Store& store) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto state = store::load_shell_state(*connection);
  if (!state) return fail(state.error());

  // The default-workspace text is what the preferences hold when no folder was chosen; taken literally it
  // would name a folder relative to wherever the application was started.
  std::optional<std::string> workspace;
  const Json& preferences = state->preferences;
  if (preferences.is_object()) {
    const auto it = preferences.find("workspaceDir");
    if (it != preferences.end() && it->is_string()) {
      const std::string dir = it->get<std::string>();
      if (text::trim(dir) != kDefaultWorkspaceText) workspace = dir;
    }
  }
  auto storage = store.storage_info(workspace);
  if (!storage) return fail(storage.error());

  Json answer = Json::object();
  answer["providers"] = state->providers;
  answer["keyPresence"] = state->key_presence;
  answer["preferences"] = state->preferences;
  answer["storageInfo"] = storage->to_json();
  return answer;
}

void on_page_load(platform::WindowSystem& windows, const std::string& label, const std::string& url, bool finished) {
  if (!is_tool_window_label(label)) return;
  Json event = Json::object();
  event["toolId"] = tool_id_of_label(label);
  event["label"] = label;
  event["url"] = url;
  event["event"] = finished ? "finished" : "started";
  emit_to_main(windows, kToolWindowPageLoadEvent, event);
}

void on_close_requested(platform::WindowSystem& windows, const std::string& label) {
  if (is_tool_window_label(label)) {
    emit_to_main(windows, kToolWindowClosedEvent, tool_window_event(label, title_or_empty(windows, label)));
    return;
  }
  if (label != kMainWindowLabel) return;
  for (const auto& other : windows.open_labels()) {
    if (other != label) (void)windows.request_close(other);
  }
}

}  // namespace merx::bridge
