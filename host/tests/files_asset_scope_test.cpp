/*
 * Builds a home folder that is in scope and a sibling folder that is not, then requests files by
 * encoded and plain paths. The first test resolves names to canonical paths; the second opens
 * files and reads them through their descriptor while another thread keeps changing the folder
 * underneath. The last one pins down the percent-decoding that requests rely on.
 */
#include "files/asset_scope.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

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
  // The root is stored in canonical form, because the temporary home may itself be reached through
  // a link and resolved files are compared with real paths.
  scope.roots.push_back(fs::canonical(env.home()));
  const std::string home = env.home().string();
  // `substr(1)` drops the leading slash so that `%2F` can stand for it; the slashes inside the
  // home path stay literal, which mixes both spellings in one request.
  const std::string encoded_inside =
      "%2F" + home.substr(1) + "%2Fpictures%2F%E5%95%86%E5%93%81%20%E4%B8%BB%E5%9B%BE.png";

  // The refused rows reach the outside file by `..`, plain or encoded, and by links to a file and
  // to a folder. The last rows carry a NUL, encoded or raw; the explicit lengths 11 and 5 keep the
  // raw one from ending the string.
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
      {home + std::string("/pictures/\0", 11) + "%E5%95%86%E5%93%81%20%E4%B8%BB%E5%9B%BE.png", false},
      {encoded_inside + std::string("\0.txt", 5), false},
  };
  for (const auto& c : cases) {
    const auto resolved = files::resolve_asset_request(scope, c.request);
    EXPECT_EQ(resolved.ok(), c.allowed) << c.request;
    if (resolved.ok()) {
      EXPECT_EQ(*resolved, fs::canonical(inside_dir / "商品 主图.png"));
    }
  }
}

// Reads what an opened asset serves.
std::string served(const files::AssetFile& file) {
  std::string content;
  char buffer[256];
  ssize_t n = 0;
  // Each read starts at the number of bytes already collected, so the loop does not depend on the
  // descriptor's own position and ends at 0 (end of file) or -1 (error).
  while ((n = pread(file.fd(), buffer, sizeof buffer, static_cast<off_t>(content.size()))) > 0) {
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

TEST(FilesAssetScope, AFolderSwappedForALinkDuringARequestServesNothingOutside) {
  testing::TempHome env;
  const fs::path pictures = env.home() / "pictures";
  const fs::path outside = env.root() / "outside";
  fs::create_directories(pictures / "shots");
  fs::create_directories(outside);
  std::ofstream(pictures / "shots" / "a.png") << "inside";
  std::ofstream(outside / "a.png") << "SECRET";
  // "swap" is a link to the outside folder; exchanging it with "shots" flips what "shots/a.png" names.
  fs::create_directory_symlink(outside, pictures / "swap");

  files::AssetScope scope;
  scope.roots.push_back(fs::canonical(env.home()));
  const std::string request = (pictures / "shots" / "a.png").string();

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread attacker([&] {
    const std::string a = (pictures / "shots").string();
    const std::string b = (pictures / "swap").string();
    while (!stop) {
      // The exchange is atomic, so both names exist at each moment: `shots` is either the real
      // folder or the link, and a refusal cannot come from a name that is briefly absent.
      if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  long leaks = 0;
  long inside = 0;
  long refused = 0;
  for (int i = 0; i < 20'000; ++i) {
    // The name may change meaning between any two steps of this call, so the content is read from
    // the opened file rather than by going back to the path.
    auto file = files::open_asset_request(scope, request);
    if (!file) {
      ++refused;
      continue;
    }
    const std::string content = served(*file);
    if (content == "SECRET") ++leaks;
    if (content == "inside") ++inside;
  }
  stop = true;
  attacker.join();
  EXPECT_EQ(leaks, 0) << "served from outside the scope";
  // The race really ran: the folder moved under the requests, and both outcomes happened.
  EXPECT_GT(swaps.load(), 100);
  // Without these two checks the test would also pass if the requests had all been refused, or if
  // none had met the link.
  EXPECT_GT(inside, 0);
  EXPECT_GT(refused, 0);
}

TEST(FilesAssetScope, PercentDecodingIsSinglePass) {
  // `%252F` becomes `%2F` and is not decoded again to a slash. `%zz` and the cut-off `%4` are not
  // valid escapes and pass through unchanged.
  EXPECT_EQ(files::percent_decode("%2Fa%20b%252F%zz%4"), "/a b%2F%zz%4");
}

}  // namespace
}  // namespace merx
