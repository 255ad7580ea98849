#include "bridge/system_commands.hpp"
#include "bridge/dispatcher.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merx {
namespace {
namespace fs = std::filesystem;
using testing::FakePlatform;

TEST(SystemCommands, ExternalUrlChecksControlCharactersBeforeTheScheme) {
  const struct {
    const char* url;
    const char* opened;  // what the opener receives, or nullptr when refused
    const char* error;
  } cases[] = {
      {"  https://example.com/a?b=1  ", "https://example.com/a?b=1", nullptr},
      {"HTTP://Example.com/Path", "HTTP://Example.com/Path", nullptr},
      {"http://", "http://", nullptr},
      {"\thttps://tab.example\n", "https://tab.example", nullptr},  // outer white space is trimmed first
      {"ftp://files.example", nullptr, "只允许打开 http 或 https 链接"},
      {"mailto:someone@example.com", nullptr, "只允许打开 http 或 https 链接"},
      {"file:///etc/passwd", nullptr, "只允许打开 http 或 https 链接"},
      {"-https://x", nullptr, "只允许打开 http 或 https 链接"},
      {"", nullptr, "只允许打开 http 或 https 链接"},
      {"ftp://a\nb", nullptr, "外部链接不合法。"},
      {"https://a.example/\x7f", nullptr, "外部链接不合法。"},
      {"https://a.example/\xc2\x85x", nullptr, "外部链接不合法。"},             // U+0085, a C1 control
      {"https://a.example/\xc2\xa0x", "https://a.example/\xc2\xa0x", nullptr},  // U+00A0 inside is not a control
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    auto opened = bridge::open_external_url(platform, c.url);
    if (c.opened != nullptr) {
      ASSERT_TRUE(opened.ok()) << c.url << ": " << opened.error();
      EXPECT_TRUE(*opened);
      ASSERT_EQ(platform.calls.size(), 1u);
      EXPECT_EQ(platform.calls[0].kind, "open");
      EXPECT_EQ(platform.calls[0].target, c.opened);
    } else {
      ASSERT_FALSE(opened.ok()) << c.url;
      EXPECT_EQ(opened.error(), c.error) << c.url;
      EXPECT_TRUE(platform.calls.empty()) << "refused addresses start nothing: " << c.url;
    }
  }
}

TEST(SystemCommands, OpenerOutcomeBecomesTheAnswer) {
  FakePlatform failing_exit;
  failing_exit.exit_code = 3;
  auto answered = bridge::open_external_url(failing_exit, "https://example.com");
  ASSERT_TRUE(answered.ok());
  EXPECT_FALSE(*answered);

  FakePlatform missing_opener;
  missing_opener.start_error = std::errc::no_such_file_or_directory;
  auto failed = bridge::open_external_url(missing_opener, "https://example.com");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "No such file or directory");
}

TEST(SystemCommands, RevealPathShowsFoldersAndSelectsFiles) {
  testing::TempHome env;
  const fs::path folder = env.root() / "shots";
  fs::create_directories(folder);
  const fs::path file = folder / "-main.png";  // a name that looks like an option
  std::ofstream(file) << "png";

  FakePlatform platform;
  ASSERT_TRUE(*bridge::reveal_path(platform, folder.string()));
  ASSERT_TRUE(*bridge::reveal_path(platform, file.string()));
  fs::current_path(folder);
  ASSERT_TRUE(*bridge::reveal_path(platform, "-main.png"));  // relative: handed over as an absolute path
  ASSERT_EQ(platform.calls.size(), 3u);
  EXPECT_EQ(platform.calls[0].kind, "open");
  EXPECT_EQ(platform.calls[0].target, folder.string());
  EXPECT_EQ(platform.calls[1].kind, "reveal");
  EXPECT_EQ(platform.calls[1].target, file.string());
  EXPECT_EQ(platform.calls[2].target, file.string());

  const auto missing = bridge::reveal_path(platform, (folder / "gone.png").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "file_not_found: 检查本地文件失败：path does not exist");
  EXPECT_EQ(platform.calls.size(), 3u) << "nothing is started for a missing path";

  FakePlatform no_file_manager;
  no_file_manager.start_error = std::errc::permission_denied;
  const auto cannot_start = bridge::reveal_path(no_file_manager, folder.string());
  ASSERT_FALSE(cannot_start.ok());
  EXPECT_EQ(cannot_start.error(), "file_permission_denied: 打开系统文件管理器失败：Permission denied");
}

TEST(SystemCommands, PickersAnswerThePathOrNull) {
  FakePlatform platform;
  bridge::Dispatcher dispatcher;
  bridge::CommandContext context{&platform, "main"};
  EXPECT_EQ(dispatcher.call("select_local_dir", Json::object(), context).json, "null");
  EXPECT_EQ(platform.last_title, "选择文件搜索目录");
  platform.chosen_file = fs::path("/data/货品/a.png");
  EXPECT_EQ(dispatcher.call("select_local_file", Json::object(), context).json, "\"/data/货品/a.png\"");
  EXPECT_EQ(platform.last_title, "");
  platform.chosen_folder = fs::path(std::string("/data/bad\xff"));
  EXPECT_EQ(Json::parse(dispatcher.call("select_local_dir", Json::object(), context).json), "/data/bad\xef\xbf\xbd");
}

}  // namespace
}  // namespace merx
