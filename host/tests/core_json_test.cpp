/*
 * Checks that stored JSON reaches a reply with the same bytes a full parse and rewrite would give.
 * Text that is_canonical accepts must come out of append_stored unchanged, other valid text must
 * come out rewritten, and broken text must throw. The three groups of fixtures follow these
 * outcomes, with the parser and serialiser as the measure.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace merx {
namespace {

// What a stored document turns into when it is read and written anew: every reply must carry these bytes.
std::string rewritten(const std::string& text) { return to_json_text(json::parse_stored(text)); }

// The fixtures sit on the edges of what may pass: the largest unsigned and smallest signed 64-bit
// integers, and DEL and U+2028, which stay unescaped.
TEST(CoreJson, CanonicalTextsPassThroughUnchanged) {
  const std::string cases[] = {
      R"({"id":"t1","title":"主图·白底 ✓","nested":{"a":[1,-2,3.5,true,false,null,{}],"b":[]},"e":""})",
      R"({"escapes":"quote \" backslash \\ newline \n tab \t cr \r bs \b ff \f unit \u001f nul \u0000"})",
      "{\"emoji\":\"\xF0\x9F\x98\x80\",\"del\":\"\x7F\",\"line\":\"\xE2\x80\xA8\",\"max\":18446744073709551615,"
      "\"min\":-9223372036854775808}",
      R"({"float":0.1,"big":1e+300,"small":-2.5e-08,"one":1.0,"zero":0,"neg":-0.0})",
      R"([1,"a",[[[]]],{"k":{"k":{"k":null}}}])",
      R"("just a string")",
      "42",
      "null",
  };
  for (const std::string& text : cases) {
    // Tests the fixture before the code: a text the serialiser would change does not belong in
    // this list.
    EXPECT_EQ(rewritten(text), text) << "fixture is not canonical: " << text;
    EXPECT_TRUE(json::is_canonical(text)) << text;
    std::string out;
    json::append_stored(out, text);
    EXPECT_EQ(out, text);
  }
}

TEST(CoreJson, OtherTextsAreWrittenAsTheSerialiserWould) {
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"blank between tokens", R"({ "id": "t1", "a": [1, 2] })"},
      {"escaped slash", R"({"url":"https:\/\/cdn.example.com"})"},
      {"escaped letter", R"({"name":"\u4e2d\u6587 \u0041"})"},
      {"upper-case hex escape", R"({"c":"\u001F"})"},
      {"long escape of a short one", R"({"c":"\u0008\u000a"})"},
      {"escaped DEL", R"({"c":"\u007f"})"},
      {"surrogate pair escape", R"({"c":"\ud83d\ude00"})"},
      {"duplicate key", R"({"id":"a","x":1,"id":"b"})"},
      {"negative zero integer", R"({"n":-0})"},
      {"integer past 64 bits", R"({"n":18446744073709551616})"},
      {"negative integer past 64 bits", R"({"n":-9223372036854775809})"},
      {"exponent form of an integer value", R"({"n":1e5})"},
      {"float with trailing zeros", R"({"n":1.50})"},
      {"upper-case exponent", R"({"n":1E+300})"},
      {"trailing blank", "{\"a\":1} "},
  };
  // Accepting any of these as canonical would copy bytes into the reply that differ from the
  // serialiser's.
  for (const auto& c : cases) {
    EXPECT_FALSE(json::is_canonical(c.text)) << c.why;
    std::string out;
    json::append_stored(out, c.text);
    // The expected text is computed, not spelled out, so these rows follow the serialiser if its
    // number or escape format changes.
    EXPECT_EQ(out, rewritten(c.text)) << c.why;
  }
}

TEST(CoreJson, TextsThatDoNotParseFailAsTheyDidBefore) {
  // The control byte stands in an ordinary literal between two raw ones, because a raw literal
  // would keep \x01 as four characters.
  const std::string cases[] = {
      R"({"a":1)",
      R"({"a":"raw)"
      "\x01"
      R"("})",
      "{\"a\":\"\xC3\x28\"}",      // invalid UTF-8
      "{\"a\":\"\xED\xA0\x80\"}",  // an encoded surrogate
      "{\"a\":\"\xC0\xAF\"}",      // overlong form
      "",
      R"({"a":01})",
      R"({"a":tru})",
  };
  for (const std::string& text : cases) {
    // Broken text is merely "not canonical" here, without an exception; the ParseError comes from
    // append_stored.
    EXPECT_FALSE(json::is_canonical(text)) << text;
    std::string out;
    EXPECT_THROW(json::append_stored(out, text), json::ParseError) << text;
  }
  // Too deep for the host: refused the same way as by parse_stored.
  const std::string deep = std::string(json::kMaxDepth + 1, '[') + std::string(json::kMaxDepth + 1, ']');
  EXPECT_FALSE(json::is_canonical(deep));
  std::string out;
  EXPECT_THROW(json::append_stored(out, deep), json::ParseError);
  const std::string deepest = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
  // The limit itself is still allowed, so kMaxDepth levels pass and one more is refused.
  EXPECT_TRUE(json::is_canonical(deepest));
}

}  // namespace
}  // namespace merx
