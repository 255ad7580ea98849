/*
 * Exercises the provider relay end to end: calls go to HTTP servers on the loopback interface, and
 * the tests check both the bytes the server recorded and the result handed back. The fixture puts
 * a key into the real Secret Service under a test ref, and the calls carry only that ref, so each
 * fixture request that is sent also covers the key lookup. Some tests call the relay functions
 * directly; others go through the bridge dispatcher with JSON arguments, where replies arrive as
 * JSON text. Two plain tests need no server or key, since they check error wording and media type
 * parsing alone.
 */
#include "bridge/dispatcher.hpp"
#include "core/text.hpp"
#include "providers/http_relay.hpp"
#include "providers/key_store.hpp"
#include "providers/secret_service.hpp"
#include "support/loopback_http_server.hpp"
#include "support/provider_keys.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace merx::providers {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HttpReply;
using testing::HttpRequest;
using testing::KeyRefCleanup;
using testing::LoopbackHttpServer;

// Besides being expected in the Authorization header, this text is searched for in error messages,
// where it must not turn up.
constexpr const char* kKey = "sk-relay-test-key";

// Ignores the request, so it can serve directly as a server handler or be called with an empty
// HttpRequest to get a base reply that a test then alters.
HttpReply ok_reply(const HttpRequest&) { return HttpReply{200, "OK", {{"Content-Type", "application/json"}}, "{}"}; }

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned. Error texts are compared this way because what follows the code depends on the
// client library or the system.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class ProvidersHttpRelay : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so an unreachable Secret Service
  // shows up as a set-up failure and not as a misleading relay error.
  void SetUp() override {
    ASSERT_TRUE(testing::secret_service_reachable());
    ASSERT_TRUE(secret_service::store(kKeyService, key_.key_ref(), kKey));
  }

  // A null body means that nothing is sent, not the JSON text "null": the "no body" case below
  // expects an empty payload and no Content-Type.
  ProviderRequest request(const std::string& url, const std::string& method, Json body = nullptr) const {
    return ProviderRequest{key_.key_ref(), url, method, std::move(body)};
  }
  // The six bytes include a zero and 0xff, so content cut at the first zero or treated as text
  // would not match in the upload test. The space in the file name has to survive inside the
  // quoted filename as well.
  ProviderUpload upload(const std::string& url) const {
    return ProviderUpload{key_.key_ref(), url, "product shot.png", "image/png", {0x89, 'P', 'N', 'G', 0, 0xff}};
  }

  // No proxy from the environment may stand between the relay and the loopback server.
  testing::ScopedEnv no_http_proxy_{"http_proxy", std::nullopt};
  testing::ScopedEnv no_all_proxy_{"ALL_PROXY", std::nullopt};
  testing::TempHome home_;
  // SetUp stores the key under this ref, and request() and upload() quote the same one. A test
  // that wants a missing key has to make a ref of its own.
  KeyRefCleanup key_{testing::unique_key_ref("relay")};
};

TEST_F(ProvidersHttpRelay, ErrorStatusWithHtmlIsAnAnswerNotAFailure) {
  LoopbackHttpServer server([](const HttpRequest&) {
    return HttpReply{404, "Not Found", {{"Content-Type", "text/html"}}, "<html><body>没有这个页面</body></html>"};
  });
  // Any complete HTTP answer makes the result succeed, whatever its status. Callers have to look
  // at status themselves, because the error side is kept for requests that got no usable answer.
  auto response = provider_request(system_key_store(), request(server.url("/v1/models"), "GET"));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "<html><body>没有这个页面</body></html>");
  // The exact dump fixes the field order, the lower-case header names and the unescaped UTF-8
  // text. The length counts bytes: 12 for the opening tags, 6 characters of 3 bytes each, and 14
  // for the closing tags give 44. The handler sets only Content-Type; the other two headers come
  // from the test server.
  EXPECT_EQ(
      response->to_json().dump(),
      R"({"status":404,"body":"<html><body>没有这个页面</body></html>","headers":{"content-type":"text/html","content-length":"44","connection":"close"}})");
}

TEST_F(ProvidersHttpRelay, SendsOnlyTheBearerTokenAndTheBodyType) {
  LoopbackHttpServer server(ok_reply);
  const std::string big(2 * 1024 * 1024, 'x');  // large enough for the client to want "Expect: 100-continue"
  struct Case {
    const char* name;
    Json body;
    std::optional<std::string> content_type;
    std::string sent;
  };
  const Case cases[] = {
      {"no body", nullptr, std::nullopt, ""},
      {"object", Json{{"model", "gpt-5.4-mini"}, {"stream", false}}, "application/json",
       R"({"model":"gpt-5.4-mini","stream":false})"},
      {"large body", Json{{"text", big}}, "application/json", R"({"text":")" + big + R"("})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps its requests across the loop, so the count taken before the call is the
    // index of the request this case sends.
    const auto before = server.requests().size();
    auto response = provider_request(system_key_store(), request(server.url("/v1/chat/completions"), "POST", c.body));
    ASSERT_TRUE(response) << response.error();
    const HttpRequest sent = server.requests().at(before);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, c.sent);
    EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(sent.header("Content-Type"), c.content_type);
    // The complete list of names is compared, so a header the client adds by itself, such as
    // Accept, User-Agent or Expect, fails the case. Even "Content-Length: 0" would be one too many
    // for the case without a body. Both lists are sorted because header order does not matter
    // here.
    std::vector<std::string> names;
    for (const auto& header : sent.headers) names.push_back(header.first);
    std::vector<std::string> expected{"Host", "Authorization"};
    if (c.content_type) expected = {"Host", "Authorization", "Content-Type", "Content-Length"};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
}

TEST_F(ProvidersHttpRelay, AnswerHeadersAreLowerCasedAndNonAsciiValuesDropped) {
  // X-Label holds an accented letter as two UTF-8 bytes, both outside ASCII, while the tab in
  // X-Tabbed is ASCII and is kept. The three spellings of X-Repeat fall together once lower-cased.
  LoopbackHttpServer server([](const HttpRequest&) {
    return HttpReply{200,
                     "OK",
                     {{"X-Request-Id", "req-123"},
                      {"X-Label", "caf\xC3\xA9"},
                      {"X-Tabbed", "a\tb"},
                      {"X-Repeat", "first"},
                      {"x-repeat", "second"},
                      {"X-Repeat", "\xFF"}},
                     "\xFF ok"};
  });
  auto response = provider_request(system_key_store(), request(server.url("/"), "GET"));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->headers.value("x-request-id", ""), "req-123");
  EXPECT_FALSE(response->headers.contains("x-label"));
  EXPECT_EQ(response->headers.value("x-tabbed", ""), "a\tb");
  // The last usable value wins: "second" replaces "first", and the later 0xFF value is dropped
  // without erasing what is already there.
  EXPECT_EQ(response->headers.value("x-repeat", ""), "second");
  // The body is treated differently from the headers: the single byte 0xFF becomes U+FFFD, three
  // bytes in UTF-8, and the rest stays.
  EXPECT_EQ(response->body, "\xEF\xBF\xBD ok");  // invalid UTF-8 replaced
  for (const auto& item : response->headers.items()) EXPECT_EQ(item.key(), text::ascii_lower(item.key()));
}

TEST_F(ProvidersHttpRelay, MethodIsSentExactlyAsGiven) {
  LoopbackHttpServer server(ok_reply);
  // Lower-case "get" is the telling case, since HTTP methods are case-sensitive and a client that
  // normalised them would send "GET".
  for (const std::string method : {"get", "GET", "DELETE", "HEAD"}) {
    auto response = provider_request(system_key_store(), request(server.url("/tasks/1"), method));
    ASSERT_TRUE(response) << method << ": " << response.error();
    EXPECT_EQ(server.requests().back().method, method);
  }
  // A space cannot be part of a method name, so this comes back as an error result with its own
  // message, without one of the provider_ codes.
  auto invalid = provider_request(system_key_store(), request(server.url("/"), "GE T"));
  ASSERT_FALSE(invalid);
  EXPECT_TRUE(starts_with(invalid.error(), "无效请求方法：")) << invalid.error();
}

TEST_F(ProvidersHttpRelay, EveryCommandFailsWithoutAKeyBeforeAnyNetworkActivity) {
  LoopbackHttpServer server(ok_reply);
  // The image really exists, so the upload from a path has nothing but the missing key to fail on.
  // The temporary stream closes at the end of its statement, which writes the content out before
  // the calls start.
  const fs::path image = home_.root() / "shot.png";
  std::ofstream(image) << "png";
  bridge::Dispatcher dispatcher(home_.store());
  const std::string missing = testing::unique_key_ref("nokey");
  const Json calls[] = {
      {{"command", "provider_request"}, {"args", {{"keyRef", missing}, {"url", server.url()}, {"method", "GET"}}}},
      {{"command", "provider_upload_image"},
       {"args",
        {{"keyRef", missing},
         {"url", server.url()},
         {"fileName", "a.png"},
         {"contentType", "image/png"},
         {"bytes", {1, 2, 3}}}}},
      {{"command", "provider_upload_image_from_path"},
       {"args",
        {{"keyRef", missing},
         {"url", server.url()},
         {"filePath", image.string()},
         {"fileName", "a.png"},
         {"contentType", "image/png"}}}},
  };
  for (const Json& call : calls) {
    const auto reply = dispatcher.call(call["command"].get<std::string>(), call["args"]);
    ASSERT_FALSE(reply.ok) << reply.json;
    // A failed reply carries its message as a JSON string, so it has to be parsed before the
    // prefix can be compared.
    const std::string message = Json::parse(reply.json).get<std::string>();
    EXPECT_TRUE(starts_with(message, "provider_key_missing: 请先保存 Provider API Key。keyring:")) << message;
  }
  // Counting connections is stricter than counting requests: a connection opened and dropped
  // before the key lookup failed would show here too.
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST_F(ProvidersHttpRelay, TransportFailuresCarryTheirCodes) {
  // One server plays three faults, chosen by the request target. "/truncated" announces 100 bytes
  // but sends the 2 bytes "{}", so the client waits for 98 that never come. "/slow" answers after
  // 5 s, far beyond the 300 ms the calls below allow.
  LoopbackHttpServer slow([](const HttpRequest& request) {
    HttpReply reply = ok_reply(HttpRequest{});
    if (request.target == "/nothing") reply.no_answer = true;
    if (request.target == "/truncated") reply.headers.emplace_back("Content-Length", "100");
    if (request.target == "/slow") reply.delay = 5s;
    return reply;
  });
  struct Case {
    const char* name;
    std::string url;
    std::string code;
  };
  // The code depends on how far the request got. Once an answer has begun, a break is a read
  // failure; a connection closed without any answer is an unknown error, as are URLs refused
  // outright. The .invalid domain is reserved, so its lookup is bound to fail.
  const Case cases[] = {
      {"time-out", slow.url("/slow"), "provider_timeout: "},
      {"unresolvable host", "http://merx-no-such-host.invalid/v1/models", "provider_dns_failed: "},
      {"closed port", "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/",
       "provider_network_failed: "},
      // The client answers *.localhost itself; the host name shows up in its detail text and must not count.
      {"closed port on a host named like a failure",
       "http://ssl-dns.localhost:" + std::to_string(testing::closed_loopback_port()) + "/",
       "provider_network_failed: "},
      {"body shorter than announced", slow.url("/truncated"), "provider_response_read_failed: "},
      {"connection closed before any answer", slow.url("/nothing"), "provider_unknown_error: "},
      {"unparsable URL", "http://[::1/", "provider_unknown_error: "},
      {"other scheme", "file:///etc/passwd", "provider_unknown_error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = provider_request(system_key_store(), request(c.url, "GET"), 300ms);
    ASSERT_FALSE(response);
    EXPECT_TRUE(starts_with(response.error(), c.code)) << response.error();
    // Error texts can be shown or logged, so the key must not be quoted in them.
    EXPECT_EQ(response.error().find(kKey), std::string::npos);
  }
  // The new variable hides the fixture method of the same name even within its own initializer, so
  // the method has to be reached through this->.
  auto upload = provider_upload_image(system_key_store(), this->upload(slow.url("/slow")), 300ms);
  ASSERT_FALSE(upload);
  EXPECT_TRUE(starts_with(upload.error(), "provider_timeout: ")) << upload.error();
}

TEST(ProvidersTransportErrors, ConnectionFailuresAreClassifiedByTheClientDescription) {
  struct Case {
    TransportFailure kind;
    const char* description;
    const char* url;
    const char* expected;
    // Empty for the cases without a detail text; the expected message then has no extra ": "
    // section.
    const char* detail = "";
  };
  // The failure kind is decisive first: a timeout stays a timeout even with "dns" in its URL. For
  // connection failures only the description picks between DNS, TLS and network, while detail and
  // URL are merely appended. So "Couldn't connect to server" remains provider_network_failed
  // although its detail names tls-dns.example. The message is built as code, description, detail
  // if present, then the URL in brackets if it is not empty.
  const Case cases[] = {
      {TransportFailure::Timeout, "Timeout was reached", "https://dns.example/",
       "provider_timeout: Timeout was reached (url: https://dns.example/)"},
      {TransportFailure::Connect, "Couldn't resolve host name: Could not resolve host: x", "",
       "provider_dns_failed: Couldn't resolve host name: Could not resolve host: x"},
      {TransportFailure::Connect, "Name or service not known", "", "provider_dns_failed: Name or service not known"},
      {TransportFailure::Connect, "SSL peer certificate or SSH remote key was not OK", "",
       "provider_tls_failed: SSL peer certificate or SSH remote key was not OK"},
      {TransportFailure::Connect, "TLS handshake failed", "", "provider_tls_failed: TLS handshake failed"},
      {TransportFailure::Connect, "Couldn't connect to server", "https://ssl-dns.example/",
       "provider_network_failed: Couldn't connect to server (url: https://ssl-dns.example/)"},
      {TransportFailure::Connect, "Couldn't connect to server", "https://tls-dns.example/",
       "provider_network_failed: Couldn't connect to server: Failed to connect to tls-dns.example port 443 after 3 ms: "
       "Couldn't connect to server (url: https://tls-dns.example/)",
       "Failed to connect to tls-dns.example port 443 after 3 ms: Couldn't connect to server"},
      {TransportFailure::Connect, "Couldn't resolve host name", "",
       "provider_dns_failed: Couldn't resolve host name: Could not resolve host: x", "Could not resolve host: x"},
      {TransportFailure::BodyRead, "Failure when receiving data from the peer", "",
       "provider_response_read_failed: Failure when receiving data from the peer"},
      {TransportFailure::Other, "URL using bad/illegal format or missing URL", "",
       "provider_unknown_error: URL using bad/illegal format or missing URL"},
  };
  for (const Case& c : cases) EXPECT_EQ(provider_transport_error(c.kind, c.description, c.url, c.detail), c.expected);
}

TEST_F(ProvidersHttpRelay, RedirectsStayOnTheWebAndKeepTheKeyOnItsHost) {
  LoopbackHttpServer other(ok_reply);
  std::string target;
  // The lambda holds target by reference, so each step below can set a new Location before it
  // sends its request. "/same" uses a relative Location that leads to "/landed" on the same
  // server.
  LoopbackHttpServer origin([&](const HttpRequest& request) {
    if (request.target == "/same") return HttpReply{302, "Found", {{"Location", "/landed"}}, ""};
    if (request.target == "/landed") return ok_reply(request);
    return HttpReply{302, "Found", {{"Location", target}}, ""};
  });

  auto same = provider_request(system_key_store(), request(origin.url("/same"), "GET"));
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(same->status, 200);
  // The last recorded request is the one for "/landed", so this shows that the key is sent again
  // after a redirect within one host.
  EXPECT_EQ(origin.requests().back().header("Authorization"), std::string("Bearer ") + kKey);

  // Another host name (and port) for the same machine: the request follows, the key does not.
  target = "http://localhost:" + std::to_string(other.port()) + "/elsewhere";
  auto elsewhere = provider_request(system_key_store(), request(origin.url("/away"), "GET"));
  ASSERT_TRUE(elsewhere) << elsewhere.error();
  // Proves that the redirect was followed; without a request at the second server, the missing
  // Authorization header would say nothing. It also guards back(), which must not be called on an
  // empty list.
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests().back().header("Authorization"), std::nullopt);

  const fs::path secret = home_.root() / "secret.txt";
  std::ofstream(secret) << "local file content";
  target = "file://" + secret.string();
  auto to_file = provider_request(system_key_store(), request(origin.url("/to-file"), "GET"));
  // Two outcomes are accepted: an answer, as long as it does not contain the file's text, or an
  // error with the unknown code. What is ruled out is a web redirect that makes the relay read a
  // local file.
  if (to_file)
    EXPECT_EQ(to_file->body.find("local file content"), std::string::npos);
  else
    EXPECT_TRUE(starts_with(to_file.error(), "provider_unknown_error: ")) << to_file.error();
}

TEST_F(ProvidersHttpRelay, UploadsCarryThePartNameFileNameAndType) {
  LoopbackHttpServer server(ok_reply);
  const fs::path image = home_.root() / "from-disk.jpg";
  // The length 8 is needed because the content has a zero as its fourth byte; without it the
  // string would end after three bytes.
  std::ofstream(image, std::ios::binary) << std::string("\xFF\xD8\xFF\x00jpeg", 8);

  auto bytes = provider_upload_image(system_key_store(), upload(server.url("/v1/uploads")));
  ASSERT_TRUE(bytes) << bytes.error();
  // The copy still holds the PNG bytes from upload(), yet the second expected part contains the
  // JPEG content, so the file on disk must be what is sent.
  ProviderUpload from_path = upload(server.url("/v1/uploads"));
  from_path.file_name = "disk.jpg";
  from_path.content_type = "image/jpeg";
  auto path = provider_upload_image_from_path(system_key_store(), from_path, image.string());
  ASSERT_TRUE(path) << path.error();

  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  struct Expected {
    std::string disposition;
    std::string type;
    std::string content;
  };
  // Same order as the two calls above: first the upload from memory, then the one from disk. The
  // explicit lengths keep the zero bytes inside the content.
  const Expected expected[] = {
      {R"(Content-Disposition: form-data; name="file"; filename="product shot.png")", "Content-Type: image/png",
       std::string("\x89PNG\0\xFF", 6)},
      {R"(Content-Disposition: form-data; name="file"; filename="disk.jpg")", "Content-Type: image/jpeg",
       std::string("\xFF\xD8\xFF\x00jpeg", 8)},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].method, "POST");
    EXPECT_EQ(sent[i].header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_TRUE(starts_with(sent[i].header("Content-Type").value_or(""), "multipart/form-data; boundary="));
    EXPECT_EQ(sent[i].header("Expect"), std::nullopt);
    const std::string& body = sent[i].body;
    // The multipart boundary is not known in advance, so one unbroken stretch of the body is
    // searched for: both part headers, the blank line, the content and its closing line break. An
    // additional part header after the type, or altered content, would break the match.
    EXPECT_NE(
        body.find(expected[i].disposition + "\r\n" + expected[i].type + "\r\n\r\n" + expected[i].content + "\r\n"),
        std::string::npos)
        << body;
  }
}

TEST_F(ProvidersHttpRelay, UploadInputsAreCheckedBeforeSending) {
  LoopbackHttpServer server(ok_reply);
  // The fixture's key is stored, so the lookup cannot be what fails here; both errors have to come
  // from the upload's own input.
  ProviderUpload bad_type = upload(server.url("/upload"));
  bad_type.content_type = "image png";
  auto typed = provider_upload_image(system_key_store(), bad_type);
  ASSERT_FALSE(typed);
  EXPECT_TRUE(starts_with(typed.error(), "invalid media type")) << typed.error();

  auto missing = provider_upload_image_from_path(system_key_store(), upload(server.url("/upload")),
                                                 (home_.root() / "gone.png").string());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(starts_with(missing.error(), "file_not_found: 读取本地图片失败：")) << missing.error();
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(ProvidersMediaTypes, ParsesTypeSubtypeAndParameters) {
  struct Case {
    const char* media_type;
    bool valid;
  };
  // Both sides of the slash must be non-empty, and a parameter needs a name, so "; =x" is refused
  // while a quoted value is accepted. The line break case matters because this text ends up in a
  // header line, where a break would start another header.
  const Case cases[] = {
      {"image/png", true},
      {"image/svg+xml", true},
      {"image/jpeg; q=1", true},
      {"text/plain; charset=\"utf-8\"", true},
      {"image", false},
      {"image/", false},
      {"/png", false},
      {"image png", false},
      {"image/png\r\nX-Evil: 1", false},
      {"image/png; =x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_media_type(c.media_type).ok(), c.valid) << c.media_type;
}

TEST_F(ProvidersHttpRelay, SlowRequestsRunTogetherWhileSyncCommandsAnswerAtOnce) {
  // A held reply is kept back until release_held() is called, which lets the test examine the
  // moment when all the requests are in flight without relying on sleeps.
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpReply reply = ok_reply(HttpRequest{});
    reply.hold = true;
    return reply;
  });
  bridge::Dispatcher dispatcher(home_.store());
  // Reply callbacks can run on other threads while this one waits, so the mutex guards replies and
  // the condition variable signals each arrival.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<bridge::Reply> replies;
  const Json args = {{"keyRef", key_.key_ref()}, {"url", server.url("/slow")}, {"method", "GET"}};
  for (int i = 0; i < 4; ++i) {
    dispatcher.dispatch("provider_request", args.dump(), {}, [&](bridge::Reply reply) {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(reply));
      answered.notify_all();
    });
  }
  // All four are on the server at the same time, and none has been answered yet.
  ASSERT_TRUE(server.wait_for_held(4, 30s)) << "the relay requests did not run in parallel";

  // No lock is needed for this variable, since the callback has to run before dispatch returns.
  // That is also what the next assertion checks.
  std::optional<bridge::Reply> sync_reply;
  dispatcher.dispatch("has_provider_key", Json{{"keyRef", key_.key_ref()}}.dump(), {},
                      [&](bridge::Reply reply) { sync_reply = std::move(reply); });
  ASSERT_TRUE(sync_reply.has_value()) << "a sync command must answer before dispatch returns";
  EXPECT_EQ(sync_reply->json, "true");
  {
    // The inner block gives the mutex back before the held replies are released, so the callbacks
    // can then take it.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(replies.empty());
  }

  server.release_held();
  std::unique_lock lock(mutex);
  // The predicate also covers replies that arrived before the wait began, so a notification sent
  // early is not lost.
  ASSERT_TRUE(answered.wait_for(lock, 30s, [&] { return replies.size() == 4; }));
  for (const auto& reply : replies) {
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(Json::parse(reply.json)["status"], 200);
  }
  EXPECT_EQ(server.max_held(), 4u);
}

}  // namespace
}  // namespace merx::providers
