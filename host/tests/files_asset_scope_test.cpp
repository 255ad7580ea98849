#include "files/asset_scope.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace merx {
namespace {
namespace fs = std::filesystem;

TEST(FilesAssetScope, ServesOnlyRegularFilesInsideTheScope) {
  testing::TempHome env;
  const fs::path inside_dir = env.home() / "pictures";
  const fs::path outside_dir = env.root() / "outside";
  fs::create_directories(inside_dir);
  fs::create_directories(outside_dir);
  std::ofstream(inside_dir / "商品 主图.png") << "inside";
  std::ofstream(outside_dir / "secret.txt") << "outside";
  fs::create_symlink(outside_dir / "secret.txt", inside_dir / "link.txt");
  fs::create_directory_symlink(outside_dir, inside_dir / "linked-dir");

  files::AssetScope scope;
  scope.roots.push_back(fs::canonical(env.home()));
  const std::string home = env.home().string();
  const std::string encoded_inside =
      "%2F" + home.substr(1) + "%2Fpictures%2F%E5%95%86%E5%93%81%20%E4%B8%BB%E5%9B%BE.png";

  const struct {
    std::string request;
    bool allowed;
  } cases[] = {
      {encoded_inside, true},
      {home + "/pictures/%E5%95%86%E5%93%81%20%E4%B8%BB%E5%9B%BE.png", true},
      {"/" + home + "/pictures/./%E5%95%86%E5%93%81%20%E4%B8%BB%E5%9B%BE.png", true},
      {(outside_dir / "secret.txt").string(), false},
      {home + "/../outside/secret.txt", false},
      {home + "%2F..%2Foutside%2Fsecret.txt", false},
      {home + "/%2E%2E/outside/secret.txt", false},
      {home + "/pictures/link.txt", false},
      {home + "/pictures/linked-dir/secret.txt", false},
      {home + "/pictures", false},  // a folder, not a file
      {home + "/pictures/missing.png", false},
      {"pictures/a.png", false},
      {"", false},
      {home + "/pictures/a.png%00.txt", false},
  };
  for (const auto& c : cases) {
    const auto resolved = files::resolve_asset_request(scope, c.request);
    EXPECT_EQ(resolved.ok(), c.allowed) << c.request;
    if (resolved.ok()) {
      EXPECT_EQ(*resolved, fs::canonical(inside_dir / "商品 主图.png"));
    }
  }
}

TEST(FilesAssetScope, PercentDecodingIsSinglePass) {
  EXPECT_EQ(files::percent_decode("%2Fa%20b%252F%zz%4"), "/a b%2F%zz%4");
}

}  // namespace
}  // namespace merx
