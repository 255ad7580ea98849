/*
 * Decides what a page's request for a new window leads to, without opening anything. The route
 * starts as refused and changes only on a full match, so each early return of the untouched route
 * is a refusal. Tool addresses pass through query_value and then valid_tool_id, and only the
 * checked id is put in the route.
 */
#include "bridge/new_window.hpp"

#include "core/text.hpp"
#include "files/asset_scope.hpp"

namespace merx::bridge {
namespace {

bool is_tool_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The first value of `name` in a query string (without its "?"), percent-decoded ("+" read as a blank).
std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto equals = pair.find('=');
    // Names are compared undecoded, and a pair without "=" is compared whole.
    if (pair.substr(0, equals) != name) continue;
    if (equals == std::string_view::npos) return {};
    std::string value(pair.substr(equals + 1));
    // Done before the percent-decoding, so an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    for (char& c : value) {
      if (c == '+') c = ' ';
    }
    return files::percent_decode(value);
  }
  return {};
}

}  // namespace

std::string valid_tool_id(std::string_view raw) {
  std::string id = text::trim(raw);
  if (id.empty()) return {};
  for (const char c : id) {
    // One wrong character rejects the whole id rather than being dropped: " roi " gives "roi", but
    // "a b" gives "".
    if (!is_tool_id_char(c)) return {};
  }
  return id;
}

NewWindowRoute route_new_window(std::string_view url, std::string_view app_origin) {
  NewWindowRoute route;
  const std::string lower = text::ascii_lower(url);
  // Tested before the app's origin, so an origin that was itself http(s) would never reach the
  // tool branch.
  if (text::starts_with(lower, "http://") || text::starts_with(lower, "https://")) {
    route.kind = NewWindowRoute::Kind::WebAddress;
    route.url = std::string(url);
    return route;
  }
  if (!text::starts_with(lower, text::ascii_lower(app_origin))) return route;
  // ASCII lowering keeps the length, so the origin's size also fits the original spelling.
  std::string_view rest = url.substr(app_origin.size());
  const auto hash = rest.find('#');
  // The fragment goes first, so a "?" behind a "#" is not taken for a query.
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto question = rest.find('?');
  const std::string_view path = rest.substr(0, question);
  if (question == std::string_view::npos) return route;
  if (path != "/" && path != "" && path != "/index.html") return route;
  const std::string id = valid_tool_id(query_value(rest.substr(question + 1), "toolId"));
  if (id.empty()) return route;
  route.kind = NewWindowRoute::Kind::ToolWindow;
  route.tool_id = id;
  return route;
}

}  // namespace merx::bridge
