/*
 * Lays out regular files, links and a folder, then asks about each path twice: directly and
 * through the dispatcher's JSON command. Both routes must agree.
 */
#include "bridge/dispatcher.hpp"
#include "files/file_queries.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merx {
namespace {
namespace fs = std::filesystem;

TEST(FilesQueries, FileExistsOnlyForRegularFiles) {
  testing::TempHome env;
  const fs::path dir = env.root() / "shots";
  fs::create_directories(dir);
  std::ofstream(dir / "主图.png") << "png";
  // The leading blank is part of this file's name, so trimming the path would make an existing
  // file look missing.
  std::ofstream(dir / " padded.png") << "png";
  fs::create_symlink(dir / "主图.png", dir / "link.png");
  fs::create_symlink(dir / "gone.png", dir / "dangling.png");

  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {(dir / "主图.png").string(), true},
      {(dir / "link.png").string(), true},  // links are followed
      {(dir / "dangling.png").string(), false},
      {dir.string(), false},  // a folder is not a file
      {(dir / "missing.png").string(), false},
      {(dir / " padded.png").string(), true},  // the path is used as sent
      {"  " + (dir / "主图.png").string(), false},
      {"", false},
      {"   ", false},
  };
  bridge::Dispatcher dispatcher(env.store());
  for (const auto& c : cases) {
    EXPECT_EQ(files::file_exists(c.path), c.exists) << "[" << c.path << "]";
    const auto reply = dispatcher.call("file_exists", Json{{"path", c.path}});
    // A path that is empty, blank or missing is a normal answer of `false`, not a failed call, so
    // the reply is ok in each case.
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, c.exists ? "true" : "false") << "[" << c.path << "]";
  }
}

}  // namespace
}  // namespace merx
