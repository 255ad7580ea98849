#pragma once

#include "core/json.hpp"
#include "platform/windows.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace merx::testing {

// Windows in memory: records what was created, raised, closed and emitted; closing runs the close hook the
// way the shell does, so cascades can be observed.
class FakeWindows : public platform::WindowSystem {
 public:
  struct Window {
    std::string title;
    std::string page;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    int raised = 0;
    bool title_unreadable = false;
  };
  struct Emitted {
    std::string label;
    std::string event;
    Json payload;
  };

  std::map<std::string, Window> windows;
  std::vector<std::string> order;  // labels in creation order
  std::vector<Emitted> emitted;
  std::vector<std::string> closed;
  std::optional<std::string> create_error;
  std::vector<std::string> unreachable;  // labels whose events cannot be delivered
  // Called for every accepted close request, before the window goes (the shell's close hook).
  void (*on_close)(FakeWindows& self, const std::string& label) = nullptr;

  void add(const std::string& label, const std::string& title) {
    Window window;
    window.title = title;
    windows[label] = window;
    order.push_back(label);
  }

  std::vector<std::string> open_labels() override {
    std::vector<std::string> labels;
    for (const auto& label : order) {
      if (windows.count(label) != 0) labels.push_back(label);
    }
    return labels;
  }
  bool exists(const std::string& label) override { return windows.count(label) != 0; }
  std::optional<std::string> title(const std::string& label) override {
    const auto it = windows.find(label);
    if (it == windows.end() || it->second.title_unreadable) return std::nullopt;
    return it->second.title;
  }
  void raise(const std::string& label) override {
    const auto it = windows.find(label);
    if (it != windows.end()) ++it->second.raised;
  }
  std::optional<std::string> create(const platform::WindowRequest& request) override {
    if (create_error) return create_error;
    Window window{request.title, request.page, request.width, request.height, request.min_width, request.min_height};
    windows[request.label] = window;
    order.push_back(request.label);
    return std::nullopt;
  }
  std::optional<std::string> request_close(const std::string& label) override {
    if (windows.count(label) == 0) return "no window " + label;
    if (on_close != nullptr) on_close(*this, label);
    windows.erase(label);
    closed.push_back(label);
    return std::nullopt;
  }
  bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override {
    if (windows.count(label) == 0 || std::count(unreachable.begin(), unreachable.end(), label) != 0) return false;
    emitted.push_back({label, event, Json::parse(payload_json)});
    return true;
  }

  std::vector<Emitted> events_named(const std::string& event) const {
    std::vector<Emitted> found;
    for (const auto& item : emitted) {
      if (item.event == event) found.push_back(item);
    }
    return found;
  }
};

}  // namespace merx::testing
