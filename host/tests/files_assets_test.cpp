/*
 * Follows an asset from the name a caller proposes to the bytes on disk. Names are sanitized
 * first, then the writer picks a free name in the target folder, and the save, download and dialog
 * routes are run on top of that, partly through the dispatcher with JSON arguments. The tests look
 * at the folder itself after successes and failures, so leftover temporary files or half-made
 * folders would show up. Each test that writes files has its own temporary home.
 */
#include "bridge/dispatcher.hpp"
#include "files/asset_writer.hpp"
#include "files/file_names.hpp"
#include "support/fake_platform.hpp"
#include "support/loopback_http_server.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace merx {
namespace {
namespace fs = std::filesystem;

// Binary mode and the stream buffer copy give the bytes as stored, with no formatting or line
// handling.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Names in a folder, the writer's temporary files included.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted to make lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FilesAssets, SanitizeFilename) {
  const std::string long_ascii(200, 'a');
  // The table shows how the rules combine. `nul.` loses its dot and is then a reserved Windows
  // device name, so it gets `-file`; `com10.txt` is not reserved and stays. In `../../etc/passwd`
  // the slashes become dashes and the leading dots go, while the inner dots stay. A name with
  // nothing left falls back to `asset.bin`.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  report. ", "report"},
      {"a/b:c?.png", "a-b-c-.png"},
      {"....", "asset.bin"},
      {"", "asset.bin"},
      {"con.txt", "con-file.txt"},
      {"LPT1", "LPT1-file"},
      {"com10.txt", "com10.txt"},
      {"nul.", "nul-file"},
      {"../../etc/passwd", "-..-etc-passwd"},
      {std::string("a\0b.png", 7), "a-b.png"},
      {"x\xc2\x85y.png", "x-y.png"},  // U+0085
      {long_ascii, std::string(180, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(files::sanitize_filename(c.in), c.out) << "[" << c.in << "]";
}

TEST(FilesAssets, LongChineseNamesFitTheByteLimitWithTheirExtensionAndNumber) {
  // 100 characters are within the 180-character cap but 304 bytes: the stem is cut, the extension kept.
  std::string name;
  // This character takes three bytes in UTF-8, so 100 of them plus `.png` make 304 bytes.
  for (int i = 0; i < 100; ++i) name += "图";
  const std::string sanitized = files::sanitize_filename(name + ".png");
  EXPECT_LE(sanitized.size(), files::kMaxSanitizedNameBytes);
  EXPECT_EQ(sanitized.substr(sanitized.size() - 4), ".png");
  // Without the four bytes of `.png`, a stem of whole characters has a length divisible by three.
  EXPECT_EQ((sanitized.size() - 4) % 3, 0u) << "cut inside a character";
  // 200 characters lose the extension to the character cap, then fit the bytes at a character boundary.
  const std::string longer = files::sanitize_filename(name + name + ".png");
  // 249 bytes are 83 characters of three bytes each; one more would make 252.
  EXPECT_EQ(longer.size(), 249u);

  testing::TempHome env;
  const fs::path folder = env.root() / "out";
  fs::create_directories(folder);
  // The second and third writes need a number added to a name that is already near the limit. They
  // succeed only if the sanitizer has left room for it within what the file system accepts.
  for (int i = 0; i < 3; ++i) {
    auto written = files::write_unique_binary_asset(folder / sanitized, {1, 2, 3});
    ASSERT_TRUE(written.ok()) << written.error();
  }
  EXPECT_EQ(names_in(folder).size(), 3u);
}

TEST(FilesAssets, SanitizePathSegment) {
  // Unlike a file name, a segment may come out empty, and there is no fallback name. `主图 合集` keeps
  // none of its characters, and the dash left by the blank is trimmed like those around `-x-`.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"generated-2024-05-01", "generated-2024-05-01"},
               {"主图 合集", ""},
               {"a_b c", "a_b-c"},
               {"../..", ""},
               {"-x-", "x"},
               {"a\\b", "a-b"}};
  for (const auto& c : cases) EXPECT_EQ(files::sanitize_path_segment(c.in), c.out) << c.in;
}

TEST(FilesAssets, SavingTheSameNameNumbersTheCopiesAndLeavesNoTemporaryFile) {
  testing::TempHome env;
  bridge::Dispatcher dispatcher(env.store());
  const fs::path workspace = env.root() / "ws";
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    // The workspace path is sent with blanks around it, and the expected paths below show that
    // they are trimmed. The last byte differs per round, so each copy can be told apart by its
    // content.
    const auto reply = dispatcher.call("save_binary_asset", Json{{"defaultFilename", "x.png"},
                                                                 {"subdir", "generated-2024-05-01"},
                                                                 {"contentType", "image/png"},
                                                                 {"bytes", {137, 80, i}},
                                                                 {"workspaceDir", "  " + workspace.string() + " "}});
    ASSERT_TRUE(reply.ok) << reply.json;
    const Json answer = Json::parse(reply.json);
    EXPECT_EQ(answer["bytes"], 3);
    EXPECT_EQ(answer["contentType"], "image/png");
    paths.push_back(answer["filePath"]);
  }
  const fs::path folder = workspace / "assets" / "generated-2024-05-01";
  EXPECT_EQ(paths, (std::vector<std::string>{(folder / "x.png").string(), (folder / "x-1.png").string(),
                                             (folder / "x-2.png").string()}));
  // `x-1.png` sorts before `x.png` because the dash comes before the dot in ASCII. An exact list
  // also rules out a leftover temporary file.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"x-1.png", "x-2.png", "x.png"}));
  // 137 is 0x89 and 80 is `P`; the third round wrote 2 as its last byte, so this file holds that
  // round's data.
  EXPECT_EQ(read_file(folder / "x-2.png"), std::string("\x89P\x02", 3));

  // A sub-folder of Chinese characters and blanks lands in "assets" itself.
  const auto reply = dispatcher.call("save_binary_asset", Json{{"defaultFilename", "a.txt"},
                                                               {"subdir", "主图 合集"},
                                                               {"contentType", "text/plain"},
                                                               {"bytes", Json::array()}});
  // An empty byte array is a valid asset, and without `workspaceDir` the file goes below the
  // application's data folder.
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(Json::parse(reply.json)["filePath"], (env.app_data_dir() / "assets" / "a.txt").string());
}

TEST(FilesAssets, NoFreeNameAndNulPathsFail) {
  testing::TempHome env;
  const fs::path folder = env.root() / "full";
  fs::create_directories(folder);
  std::ofstream(folder / "x.png") << "0";
  // Together with the plain `x.png` this takes the 1000 names the writer may try: the bare one and
  // the numbers 1 to 999.
  for (int n = 1; n <= 999; ++n) std::ofstream(folder / ("x-" + std::to_string(n) + ".png")) << "0";
  auto written = files::write_unique_binary_asset(folder / "x.png", {1});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), files::kNoUniqueAssetName);
  EXPECT_EQ(names_in(folder).size(), 1000u) << "the temporary file is gone";

  auto refused =
      files::save_binary_asset("a.png", "s", "image/png", {1}, (env.root() / "ws").string() + std::string("\0/etc", 5));
  ASSERT_FALSE(refused.ok());
  // The path must be refused before any folder is made. C file functions stop at a NUL, so they
  // would see only the part up to `ws` and create a folder the caller did not name.
  EXPECT_EQ(refused.error(), "file_invalid_path: 读取路径失败：路径包含空字符");
  EXPECT_FALSE(fs::exists(env.root() / "ws"));
}

TEST(FilesAssets, DownloadsSaveOnlyCompleteSuccessfulAnswers) {
  testing::TempHome env;
  // The handler answers by target: two good or incomplete type headers, a type with a control
  // character, a redirect to `/img`, a redirect to a local file, and 404 for the rest.
  testing::LoopbackHttpServer server([](const testing::HttpRequest& request) {
    testing::HttpReply reply;
    if (request.target == "/img") {
      reply.headers = {{"Content-Type", "image/webp"}};
      reply.body = "webp-bytes";
    } else if (request.target == "/bare") {
      reply.body = "raw";
    } else if (request.target == "/odd-type") {
      reply.headers = {{"Content-Type", "image/png\x01"}};
      reply.body = "x";
    } else if (request.target == "/moved") {
      reply.status = 302;
      reply.reason = "Found";
      reply.headers = {{"Location", "/img"}};
    } else if (request.target == "/to-file") {
      reply.status = 302;
      reply.reason = "Found";
      reply.headers = {{"Location", "file:///etc/passwd"}};
    } else {
      reply.status = 404;
      reply.reason = "Not Found";
      reply.body = "missing";
    }
    return reply;
  });
  const fs::path workspace = env.root() / "ws";
  // The same file name and sub-folder are used on each call, so later successes get numbered
  // names.
  const auto download = [&](const std::string& path) {
    return files::download_remote_asset(server.url(path), "shot.webp", "generated", workspace.string());
  };

  auto saved = download("/img");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->content_type, "image/webp");
  // `webp-bytes` is ten characters long.
  EXPECT_EQ(saved->bytes, 10u);
  EXPECT_EQ(read_file(saved->file_path), "webp-bytes");

  auto redirected = download("/moved");
  ASSERT_TRUE(redirected.ok()) << redirected.error();
  // The first download already holds `shot.webp`, so the redirected one becomes number 1.
  EXPECT_EQ(redirected->file_path.filename(), "shot-1.webp");
  EXPECT_EQ(redirected->content_type, "image/webp") << "the last answer's type";

  auto bare = download("/bare");
  ASSERT_TRUE(bare.ok());
  // An absent type and an unusable one both fall back to the generic binary type; neither makes
  // the download fail.
  EXPECT_EQ(bare->content_type, "application/octet-stream");
  auto odd = download("/odd-type");
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->content_type, "application/octet-stream");

  // Taken after the four successful downloads, so the comparison below sees just what the failing
  // ones add.
  const auto before = names_in(workspace / "assets" / "generated");
  auto missing = download("/nothing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "远程图片下载失败：HTTP 404");
  auto escaped = download("/to-file");
  ASSERT_FALSE(escaped.ok());
  // The first answer is an ordinary 302, so the check on the scheme has to hold for redirect
  // targets as well as for the address passed in.
  EXPECT_NE(escaped.error().find("provider_"), std::string::npos) << escaped.error();
  auto scheme = files::download_remote_asset("file:///etc/passwd", "p", "generated", workspace.string());
  ASSERT_FALSE(scheme.ok());
  EXPECT_EQ(names_in(workspace / "assets" / "generated"), before) << "failed downloads write nothing";

  // The sub-folder `fresh` has not been used before, so its absence afterwards shows that the
  // folder is made only once the answer has been accepted.
  auto nowhere = files::download_remote_asset(server.url("/nothing"), "p.png", "fresh", workspace.string());
  ASSERT_FALSE(nowhere.ok());
  EXPECT_FALSE(fs::exists(workspace / "assets" / "fresh")) << "a failed download creates no folder";
}

TEST(FilesAssets, DataUrlExportsThroughTheDialog) {
  testing::TempHome env;
  const fs::path out = env.root() / "out";
  fs::create_directories(out);
  testing::FakePlatform platform;
  bridge::Dispatcher dispatcher(env.store());
  // The fake platform stands in for the save dialog: it hands back `chosen_save` and records what
  // it was asked in `last_save`.
  const auto save = [&](const std::string& data_url, const std::string& extension) {
    return dispatcher.call("save_data_url_dialog",
                           Json{{"defaultFilename", "a/b.json"},
                                {"dataUrl", data_url},
                                {"extension", extension},
                                {"description", "MERX task records"}},
                           bridge::CommandContext{&platform, "main"});
  };

  platform.chosen_save = out / "report";
  auto reply = save("data:image/png;base64,aGVsbG8=", " .PNG ");
  ASSERT_TRUE(reply.ok) << reply.json;
  // The chosen path has no extension, so the requested one is added after trimming, removing its
  // dot and lower-casing: ` .PNG ` turns `report` into `report.png`.
  EXPECT_EQ(Json::parse(reply.json), (out / "report.png").string());
  EXPECT_EQ(read_file(out / "report.png"), "hello");
  EXPECT_EQ(platform.last_save.default_name, "a-b.json");
  EXPECT_EQ(platform.last_save.extension, "png");
  EXPECT_EQ(platform.last_save.filter_description, "MERX task records");
  EXPECT_EQ(platform.last_save.start_dir, env.app_data_dir() / "assets" / "exports");

  // A chosen extension is kept; an existing file is replaced whole.
  std::ofstream(out / "x.jpg") << "a much longer old content";
  platform.chosen_save = out / "x.jpg";
  // The data URL has no media type or base64 marker, yet the part after the comma is still decoded
  // as base64: `aGk=` gives `hi`. The old file is longer than that, so writing over it without
  // truncating would leave a tail behind.
  reply = save("data:,aGk=", "png");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(read_file(out / "x.jpg"), "hi");

  // Symbol 42 is the ASCII code of `*`, found at offset 1 of `a*==`. `abc` has a length that
  // base64 with padding does not allow.
  const struct {
    const char* data_url;
    const char* error;
  } failures[] = {{"no comma", "无效 data URL。"},
                  {"data:,a*==", "文件数据解码失败：Invalid symbol 42, offset 1."},
                  {"data:,abc", "文件数据解码失败：Invalid input length"}};
  for (const auto& c : failures) {
    // A destination is set for each failure, so a missing file means that the data was refused and
    // not that no path was chosen.
    platform.chosen_save = out / "never.json";
    reply = save(c.data_url, "json");
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(Json::parse(reply.json), c.error);
    EXPECT_FALSE(fs::exists(out / "never.json"));
  }

  platform.chosen_save.reset();
  reply = save("data:,aGk=", "json");
  // With no path chosen the call still succeeds and answers JSON null, which lets the caller tell
  // a dismissed dialog from an error.
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "null");
}

}  // namespace
}  // namespace merx
