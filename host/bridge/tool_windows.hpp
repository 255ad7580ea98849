#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/windows.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace merx::store {
class Store;
}  // namespace merx::store

namespace merx::bridge {

inline constexpr const char* kInvalidToolId = "工具 ID 不合法。";
inline constexpr const char* kToolWindowPrefix = "tool-";
inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kToolWindowOpenedEvent = "tool-window-opened";
inline constexpr const char* kToolWindowClosedEvent = "tool-window-closed";
inline constexpr const char* kToolWindowPageLoadEvent = "tool-window-page-load";
// The preference text that stands for "no custom workspace".
inline constexpr const char* kDefaultWorkspaceText = "系统默认应用数据目录";

// The trimmed tool id when it is one or more ASCII letters, digits, "_" or "-"; nothing otherwise.
std::optional<std::string> normalize_tool_id(std::string_view raw);

bool is_tool_window_label(std::string_view label);
// The label without its "tool-" prefix.
std::string tool_id_of_label(std::string_view label);

// {toolId, label, title}, the payload of the opened/closed events and an element of the window list.
Json tool_window_event(const std::string& label, const std::string& title);

// Opens the tool's window, or re-focuses the one already open; either way the main window hears
// "tool-window-opened". Answers true, the invalid-id message, or the window system's error text.
Result<bool> open_tool_window(platform::WindowSystem& windows, std::string_view tool_id, const std::string& title);

// Asks every tool window to close. Always true.
bool close_tool_windows(platform::WindowSystem& windows);

// One event object per open tool window.
Json list_open_tool_windows(platform::WindowSystem& windows);

// What a freshly opened tool window starts from: the stored providers, key presence, preferences and the
// storage folders of the stored workspace.
Result<Json> load_tool_window_bootstrap_state(store::Store& store);

// The page-load hook: reports a tool window's load start or end to the main window. Other windows report nothing.
void on_page_load(platform::WindowSystem& windows, const std::string& label, const std::string& url, bool finished);

// The close-request hook. A tool window tells the main window it is closing; the main window's close
// asks every other window to close too, so the application ends with it.
void on_close_requested(platform::WindowSystem& windows, const std::string& label);

}  // namespace merx::bridge
