#pragma once

#include <optional>
#include <string>
#include <vector>

namespace merx::platform {

// What a new native window is made of.
struct WindowRequest {
  std::string label;
  std::string title;
  std::string page;  // the embedded page's address relative to the interface root, such as "/?toolId=roi"
  int width = 1280;
  int height = 820;
  int min_width = 1024;
  int min_height = 640;
};

// The windows of the running application, by label. The Qt shell implements it; tests supply a fake.
// The window system's set of open windows is the only record of them: nothing here keeps its own list.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Labels of the windows that are open (a window whose closing was requested no longer counts).
  virtual std::vector<std::string> open_labels() = 0;
  virtual bool exists(const std::string& label) = 0;
  // The window's current title; nothing when it cannot be read.
  virtual std::optional<std::string> title(const std::string& label) = 0;

  // Un-minimises, shows and focuses, in this order; a step that fails is skipped.
  virtual void raise(const std::string& label) = 0;
  // Creates and shows the window; the window system's error text when it cannot.
  virtual std::optional<std::string> create(const WindowRequest& request) = 0;
  // Asks the window to close, as its close button does; the error text when the request cannot be delivered.
  virtual std::optional<std::string> request_close(const std::string& label) = 0;

  // Delivers an event with a JSON payload to one window; false when it cannot (the window is gone).
  virtual bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;
};

}  // namespace merx::platform
