/*
 * Tests the HTTP client in two layers. The header collector is fed raw lines by hand, as they
 * would arrive from a transfer, and the client itself then talks to a loopback server. Both layers
 * must report only the final answer after a redirect, and a failed transfer comes back from
 * `perform` as a value that names its kind.
 */
#include "net/http_client.hpp"
#include "support/loopback_http_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merx::net {
namespace {
using namespace std::chrono_literals;
using testing::HttpReply;
using testing::HttpRequest;
using testing::LoopbackHttpServer;

// Lines are added in order, which matters: a status line starts a new answer and a folded line
// belongs to the field before it.
ResponseHeaders read_lines(const std::vector<std::string>& lines) {
  ResponseHeaders headers;
  for (const auto& line : lines) headers.add_line(line);
  return headers;
}

TEST(NetResponseHeaders, OnlyTheLastAnswersFieldsCountLowerCasedTrimmedAndFolded) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // In the redirect case the second status line discards `location` and the first type. In the
  // folded case the line break and leading blank shrink to one space, giving `one two`. Without a
  // status line the fields are still kept, but `answered` stays false.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool answered;
    Fields fields;
  } cases[] = {
      {"plain",
       {"HTTP/1.1 200 OK\r\n", "Content-Type:  image/png \r\n", "X-Id:\t7\r\n", "\r\n"},
       true,
       Fields{{"content-type", "image/png"}, {"x-id", "7"}}},
      {"redirect starts over",
       {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "Content-Type: text/html\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
        "Content-Type: image/webp\r\n", "\r\n"},
       true,
       Fields{{"content-type", "image/webp"}}},
      {"folded line joins its field",
       {"HTTP/1.1 200 OK\r\n", "X-Long: one\r\n", " two\r\n", "\r\n"},
       true,
       Fields{{"x-long", "one two"}}},
      {"fold before any field and lines without a name are dropped",
       {"HTTP/1.1 200 OK\r\n", " stray\r\n", ": no name\r\n", "garbage\r\n"},
       true,
       Fields{}},
      {"no status line", {"X-A: 1\r\n"}, false, Fields{{"x-a", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ResponseHeaders headers = read_lines(c.lines);
    EXPECT_EQ(headers.answered(), c.answered);
    EXPECT_EQ(headers.fields(), c.fields);
  }
}

TEST(NetResponseHeaders, ValuesOutsideVisibleAsciiAreNotUsable) {
  // A tab and an empty value are usable, while other control characters, DEL (0x7F) and bytes
  // above ASCII are not.
  const struct {
    std::string value;
    bool usable;
  } cases[] = {
      {"image/png; charset=utf-8", true},
      {"a\tb", true},
      {"", true},
      {"image/png\x01", false},
      {"caf\xC3\xA9", false},
      {"a\x7F", false},
      {"line\nbreak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usable_header_value(c.value), c.usable) << c.value;

  // The last field of a name decides: an unusable one leaves nothing, even after a usable one.
  const auto headers = read_lines({"HTTP/1.1 200 OK\r\n", "Content-Type: image/png\r\n", "X-T: ok\r\n",
                                   "Content-Type: image/\xFFpng\r\n", "X-T: fine\r\n"});
  // The second type holds the byte 0xFF. Falling back to the earlier `image/png` would report a
  // value that the server had replaced.
  EXPECT_EQ(headers.last("content-type"), std::nullopt);
  EXPECT_EQ(headers.last("x-t"), "fine");
  EXPECT_EQ(headers.last("x-missing"), std::nullopt);
}

TEST(NetHttpClient, CollectsTheAnswerOrHandsTheBodyToASink) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/moved") return HttpReply{302, "Found", {{"Location", "/body"}}, ""};
    return HttpReply{201, "Created", {{"X-Kind", "body"}}, "hello, world"};
  });
  auto client = HttpClient::open(server.url("/moved"), 5s);
  ASSERT_TRUE(client) << client.error();
  // An empty optional means that the transfer succeeded; the HTTP status is read separately.
  EXPECT_EQ(client->perform(), std::nullopt);
  // 201 comes from `/body`, so the redirect was followed and its 302 is not what the client
  // reports.
  EXPECT_EQ(client->status(), 201);
  EXPECT_EQ(client->headers().last("x-kind"), "body");
  EXPECT_EQ(client->body(), "hello, world");

  // A sink that refuses ends the call as a failed body read, with the address it was reading.
  auto refused = HttpClient::open(server.url("/body"), 5s);
  ASSERT_TRUE(refused);
  std::string seen;
  refused->set_body_sink([&](std::string_view piece) {
    seen.append(piece);
    // Returning false stops the transfer at the first piece, which has already been stored in
    // `seen`.
    return false;
  });
  const auto failure = refused->perform();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, TransportFailure::BodyRead);
  EXPECT_EQ(failure->url, server.url("/body"));
  EXPECT_FALSE(seen.empty());
  // With a sink set, the client does not collect the body as well.
  EXPECT_TRUE(refused->body().empty());
}

TEST(NetHttpClient, OnlyTheWebIsReached) {
  auto client = HttpClient::open("file:///etc/passwd", 5s);
  // Opening succeeds even for a `file` address; the refusal comes only from `perform`, so callers
  // must check both results.
  ASSERT_TRUE(client);
  const auto failure = client->perform();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, TransportFailure::Other);
  EXPECT_TRUE(client->body().empty());
}

}  // namespace
}  // namespace merx::net
