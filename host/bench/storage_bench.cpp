// Benchmark of the storage walk: get_storage_usage over a workspace of 100,000 files against `du -sb` of the
// same tree, and the age cleanup deleting 10,000 old files against `find … -type f -mmin +N -delete`.
//
//   storage_bench [--dir DIR] [--runs N]
//
// The tree is built under DIR (a fresh temporary folder by default) and removed afterwards. Figures are
// medians of N runs (default 5), in ms; the page cache is warm for both sides.
#include "store/storage_maintenance.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double time_ms(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run_tool(const std::vector<std::string>& argv) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

// `count` files of 1 KiB spread over folders of 500, written under `root`.
void fill(const fs::path& root, int count, bool old) {
  const std::string body(1024, 'x');
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (int i = 0; i < count; ++i) {
    const fs::path folder = root / ("d" + std::to_string(i / 500));
    if (i % 500 == 0) fs::create_directories(folder);
    const fs::path file = folder / ("f" + std::to_string(i) + ".png");
    std::ofstream(file, std::ios::binary) << body;
    if (old) fs::last_write_time(file, past);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) base = argv[++i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  if (base.empty()) {
    std::string pattern = (fs::temp_directory_path() / "merx-storage-bench-XXXXXX").string();
    base = mkdtemp(pattern.data());
  }
  const fs::path workspace = base / "ws";
  std::printf("filling 100,000 files under %s\n", workspace.c_str());
  fill(workspace / "assets" / "generated", 90'000, false);
  fill(workspace / "temp", 5'000, false);
  fill(workspace / "logs", 5'000, false);

  std::vector<double> ours;
  std::vector<double> bare;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(time_ms([&] {
      std::vector<std::string> errors;
      for (const char* part : {"assets", "assets/uploads", "assets/generated", "assets/videos", "assets/exports",
                               "assets/avatars", "temp", "logs"}) {
        (void)merx::store::dir_usage(workspace / part, errors);
      }
    }));
    bare.push_back(time_ms([&] { run_tool({"du", "-sb", workspace.string()}); }));
  }
  const double usage_ours = median(ours);
  const double usage_bare = median(bare);
  std::printf("usage, 100,000 files: ours %.1f ms, du -sb %.1f ms, ratio %.2f\n", usage_ours, usage_bare,
              usage_ours / usage_bare);

  ours.clear();
  bare.clear();
  for (int r = 0; r < runs; ++r) {
    const fs::path a = base / ("clean-ours-" + std::to_string(r));
    const fs::path b = base / ("clean-bare-" + std::to_string(r));
    fill(a, 10'000, true);
    fill(b, 10'000, true);
    ours.push_back(time_ms([&] {
      std::vector<std::string> errors;
      const auto totals = merx::store::cleanup_dir_by_age(a, 7, errors);
      if (totals.files != 10'000) std::printf("unexpected: %lld files deleted\n", static_cast<long long>(totals.files));
    }));
    // The same work for the bare tools: delete the old files, then the emptied folders.
    bare.push_back(time_ms([&] {
      run_tool({"find", b.string(), "-type", "f", "-mtime", "+7", "-delete"});
      run_tool({"find", b.string(), "-mindepth", "1", "-type", "d", "-empty", "-delete"});
    }));
  }
  const double clean_ours = median(ours);
  const double clean_bare = median(bare);
  std::printf("cleanup, 10,000 old files: ours %.1f ms, find -delete %.1f ms, ratio %.2f\n", clean_ours, clean_bare,
              clean_ours / clean_bare);
  fs::remove_all(base);
  return 0;
}
