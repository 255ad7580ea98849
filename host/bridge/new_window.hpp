#pragma once

#include <string>
#include <string_view>

namespace merx::bridge {

// What the host does with a page's request for a new window (window.open, a link with a target).
struct NewWindowRoute {
  enum class Kind {
    WebAddress,  // an http(s) address: handed to the desktop's browser, with the checks of open_external_url
    ToolWindow,  // the interface's own tool-window page: opened as that tool's window
    Refused,     // anything else: nothing opens
  };
  Kind kind = Kind::Refused;
  std::string url;      // WebAddress: the address as requested
  std::string tool_id;  // ToolWindow: the trimmed tool id
};

// Sorts a requested address. `app_origin` is the interface's own origin ("merx://localhost"); its page with a
// "toolId" query ("/?toolId=roi-calculator", also "/index.html?toolId=…") is a tool page when the id is a
// valid tool id (ASCII letters, digits, "_" and "-" after trimming). Other pages of the interface, the asset
// scheme, file:, data:, javascript: and every other scheme are refused.
NewWindowRoute route_new_window(std::string_view url, std::string_view app_origin);

// A tool id: after trimming, one or more ASCII letters, digits, "_" or "-". Answers the trimmed id, or "".
std::string valid_tool_id(std::string_view raw);

}  // namespace merx::bridge
