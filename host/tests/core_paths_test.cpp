/*
 * Feeds literal path strings to the path helpers and compares the answers with tables. The tests
 * cover whether one path equals or lies below another, how a path splits into parts and counts as
 * Windows style, and what is left of it after redaction.
 */
#include "core/paths.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace merx {
namespace {

TEST(CorePaths, RelationMatchesTable) {
  // The order of the arguments matters: the first path must equal the second or lie below it, so
  // swapping the AppData pair turns true into false.
  const struct {
    const char* a;
    const char* b;
    bool expected;
  } cases[] = {
      {"/home/u/app", "/home/u/app", true},
      {"/home/u/app/data", "/home/u", true},
      {"/home/u/app/", "/home/u/app", true},
      {"/home/u/application", "/home/u/app", false},  // whole components, not a text prefix
      {"/home/u", "/home/u/app", false},
      {"/Home/U/app", "/home/u", false},                // Unix components are case-sensitive
      {"C:\\Users\\Me\\AppData", "c:/users/me", true},  // Windows semantics, case-insensitive
      {"c:/users/me", "C:\\Users\\Me\\AppData", false},
      {"\\\\server\\share\\dir", "//SERVER/share", true},
      {"relative/dir", "/relative", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::path_relation_matches(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(CorePaths, NormalizedPartsAndWindowsSemantics) {
  EXPECT_EQ(paths::normalized_path_parts("C:\\Users\\ME//Docs\\"),
            (std::vector<std::string>{"c:", "users", "me", "docs"}));
  // Lower-casing changes the ASCII letter only: `C` becomes `c`, while `Ü` stays as written.
  EXPECT_EQ(paths::normalized_path_parts("/Ünï/Code"), (std::vector<std::string>{"Ünï", "code"}));
  EXPECT_TRUE(paths::normalized_path_parts("").empty());

  // A drive is one letter and a colon, so `C` alone and `ab:c` do not count.
  const struct {
    const char* path;
    bool windows;
  } cases[] = {{"C:\\x", true}, {"c:", true}, {"\\\\srv\\share", true}, {"//srv", true}, {"/home/u", false},
               {"C", false},    {"", false},  {"ab:c", false}};
  for (const auto& c : cases) EXPECT_EQ(paths::path_uses_windows_semantics(c.path), c.windows) << c.path;
}

TEST(CorePaths, RedactedPathKeepsTheLastTwoParts) {
  // Blank parts are dropped before the last two are taken: `/tmp/ /x` leaves `tmp` and `x`.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/", "[redacted-path]"},
      {"", "[redacted-path]"},
      {" / /  ", "[redacted-path]"},
      {"C:\\Users\\me\\a\\b.txt", ".../a/b.txt"},
      {"/home/u/.local/share/com.merx.ecommerce-toolbox/merx-toolbox.sqlite",
       ".../com.merx.ecommerce-toolbox/merx-toolbox.sqlite"},
      {"file.txt", ".../file.txt"},
      {"/tmp/ /x", ".../tmp/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(paths::redacted_path(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace merx
