// Fills a data folder for the page benchmark (e2e/bench/pages.bench.mjs): 200,000 logs and 100,000 gallery
// assets spread over the last 30 days, as the tools write them. The newest 60 assets get real picture files.
//
//   pages_fill --home DIR
//
// The database lands where the application looks with HOME=DIR and XDG_DATA_HOME=DIR/.local/share. A folder
// that is already filled is left as it is.
#include "core/app_paths.hpp"
#include "core/json.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;
using merx::Json;
using merx::Status;
namespace store = merx::store;

// The store of the data folder the environment names (the bench's HOME), as the program opens it.
store::Store& bench_store() {
  // The static is built on the first call, so main sets HOME and XDG_DATA_HOME before it asks for
  // the store. Later calls answer the same object.
  static store::Store opened = store::Store::at_platform_location();
  return opened;
}

constexpr int kAssets = 100'000;
constexpr int kLogs = 200'000;
constexpr int kRealFiles = 60;
// 29 days are 2,505,600 seconds, so assets lie about 25 s apart and logs about 12.5 s.
constexpr std::int64_t kSpanSeconds = 29LL * 24 * 3600;  // inside the gallery's 30-day range

// std::exit does not unwind the stack: the connection and writer held in main are not destroyed on
// this path.
[[noreturn]] void die(const std::string& message) {
  std::cerr << "pages_fill: " << message << "\n";
  std::exit(1);
}

template <class T>
T must(merx::Result<T> result, const char* what) {
  // The result is taken by value so that its content can be moved out. A caller gets the plain
  // value or the program ends with "what: error".
  if (!result) die(std::string(what) + ": " + result.error());
  return std::move(result).value();
}

void must(const Status& status, const char* what) {
  if (!status) die(std::string(what) + ": " + status.error());
}

struct Generator {
  // The fixed seed and the fixed order of draws give the same ids and texts on every run, while
  // the times move with `now`. Adding or reordering a draw changes the records after it.
  std::mt19937_64 rng{20251215};
  std::time_t now = std::time(nullptr);

  // The remainder gives the same numbers with every standard library, which
  // std::uniform_int_distribution does not promise. n must be above zero.
  int pick(int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); }
  template <std::size_t N>
  const char* pick(const std::array<const char*, N>& items) {
    return items[static_cast<std::size_t>(pick(N))];
  }

  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Dashes at 8, 13, 18 and 23 give the 8-4-4-4-12 shape from 32 random hex digits. No version
    // or variant bits are set.
    for (int i = 0; i < 36; ++i) out += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[pick(16)];
    return out;
  }

  // ISO time of the i-th of n records spread evenly over the span, oldest first.
  std::string iso(int i, int n) {
    // The division runs in double, as an integer i / n would be 0 for each record. Example: i =
    // 50,000 of 100,000 lands 1,252,800 s after the start of the span, 14.5 days ago. The last
    // record stays one step short of `now`.
    const std::time_t t = now - kSpanSeconds + static_cast<std::time_t>(static_cast<double>(i) / n * kSpanSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, pick(1000));
    return buffer;
  }

  std::string chinese(int chars) {
    static const std::array<const char*, 24> words = {"商品", "主图", "详情", "白底", "场景", "模特", "质感", "高清",
                                                      "促销", "新品", "夏季", "爆款", "包装", "细节", "卖点", "构图",
                                                      "光影", "背景", "材质", "颜色", "尺寸", "平台", "店铺", "活动"};
    std::string out;
    // Each word has two characters of three UTF-8 bytes, so chinese(150) draws 75 words and gives
    // 450 bytes. An odd count is rounded down.
    for (int i = 0; i < chars / 2; ++i) out += words[static_cast<std::size_t>(pick(24))];
    return out;
  }
};

constexpr std::array<const char*, 5> kToolIds = {"main-image", "custom-product-image", "competitor-template",
                                                 "text-to-image", "roi-calculator"};
constexpr std::array<const char*, 6> kPlatforms = {"taobao", "jd", "pinduoduo", "douyin", "ozon", "amazon"};
constexpr std::array<const char*, 4> kProviders = {"apimart", "openai", "siliconflow", "custom-provider"};
constexpr std::array<const char*, 6> kCategories = {"app", "ui", "provider", "storage", "task", "network"};

// A 1×1 PNG.
constexpr unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                  0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                                  0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                                  0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

Json make_asset(Generator& g, int i, const fs::path& generated) {
  // One draw decides both source and assetRole below, so the two fields agree. About one asset in
  // ten is an export.
  const bool exported = g.pick(10) == 0;
  const std::string id = g.uuid();
  const fs::path file = generated / (id + ".png");
  // iso() places higher indexes later, so indexes from 99,940 on are the newest 60. The other
  // assets carry a filePath with no file behind it.
  if (i >= kAssets - kRealFiles) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  }
  Json asset = {{"id", "asset_" + id},
                {"taskId", "task_" + g.uuid()},
                {"type", g.pick(8) == 0 ? "video" : "image"},
                {"source", exported ? "export" : "generated"},
                {"assetRole", exported ? "export" : "final"},
                {"reusable", true},
                {"galleryVisible", true},
                {"title", g.chinese(10) + "-" + std::to_string(i % 100)},
                {"productName", g.chinese(12)},
                {"prompt", g.chinese(150)},
                {"filePath", file.string()},
                {"remoteUrl", "https://cdn.example.com/tasks/" + g.uuid() + ".png"},
                {"toolId", g.pick(kToolIds)},
                {"platformId", g.pick(kPlatforms)},
                {"providerId", g.pick(kProviders)},
                {"modelName", "gpt-image-1"},
                {"aspectRatio", "1:1"},
                {"resolution", "2k"},
                {"createdAt", g.iso(i, kAssets)},
                {"metadata", {{"runId", "run_" + g.uuid()}, {"slot", g.pick(6)}}}};
  return asset;
}

Json make_log(Generator& g, int i) {
  // One roll sets level, event, recoverable and statusCode together. Roll 5 is an error that is
  // not recoverable, with status 500; roll 12 is a recoverable warning with 429; from 20 on the
  // event is a completed operation.
  const int roll = g.pick(100);
  const char* level = roll < 8 ? "error" : roll < 20 ? "warning" : roll < 80 ? "info" : "debug";
  const char* category = g.pick(kCategories);
  Json log = {{"id", "log_" + g.uuid()},
              {"createdAt", g.iso(i, kLogs)},
              {"level", level},
              {"category", category},
              {"event", std::string(category) + "." + (roll < 20 ? "request_failed" : "operation_completed")},
              {"scope", "电商套图"},
              {"message", g.chinese(30)},
              {"detail", g.chinese(80)},
              {"source", "MainImageTool.runImageTask"},
              {"taskId", "task_" + g.uuid()},
              {"providerId", g.pick(kProviders)},
              {"platformId", g.pick(kPlatforms)},
              {"requestId", "req_" + g.uuid()},
              {"recoverable", roll >= 8},
              {"durationMs", g.pick(5000)},
              {"metadata", {{"model", "gpt-image-1"}, {"attempt", g.pick(3) + 1}, {"slot", g.pick(6)}}}};
  if (roll < 20) log["statusCode"] = roll < 8 ? 500 : 429;
  return log;
}

}  // namespace

int main(int argc, char** argv) {
  // argc is tested first, so argv[1] is not read when arguments are missing.
  if (argc != 3 || std::string(argv[1]) != "--home") die("usage: pages_fill --home DIR");
  // An absolute path keeps HOME valid whatever the working folder is.
  const fs::path home = fs::absolute(argv[2]);
  fs::create_directories(home / ".local" / "share");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);

  auto connection = must(bench_store().open(), "open");
  // Both tables must be full to skip the work. If one falls short, both loops run again, with the
  // same ids as before because the seed is fixed.
  if (must(store::count_rows(connection, "generated_assets"), "count") >= kAssets &&
      must(store::count_rows(connection, "app_logs"), "count") >= kLogs) {
    std::cout << "already filled: " << must(bench_store().database_path(), "path") << "\n";
    return 0;
  }
  // The pictures go beside the database file. std::ofstream does not create folders, so this one
  // must exist before make_asset runs.
  const fs::path generated = must(bench_store().database_path(), "path").parent_path() / "assets" / "generated";
  fs::create_directories(generated);
  std::cout << "filling " << must(bench_store().database_path(), "path") << "…" << std::flush;
  const auto start = std::chrono::steady_clock::now();
  Generator g;
  store::PayloadWriter writer(connection);
  must(store::with_committed_writes(
           connection,
           [&]() -> Status {
             for (int i = 0; i < kAssets; ++i) {
               Json asset = make_asset(g, i, generated);
               // The first failing save leaves the lambda with its Status, and must() then ends
               // the program with that error.
               if (auto s = writer.save("generated_assets", asset["id"].get<std::string>(), asset); !s) {
                 return s;
               }
             }
             for (int i = 0; i < kLogs; ++i) {
               Json log = make_log(g, i);
               if (auto s = writer.save("app_logs", log["id"].get<std::string>(), log); !s) {
                 return s;
               }
             }
             return {};
           }),
       "fill");
  // Brings the row columns in line with the payload times. datetime() drops the T, the
  // milliseconds and the Z: "2025-12-01T08:30:15.250Z" becomes "2025-12-01 08:30:15".
  auto row_times = connection.exec(
      "UPDATE generated_assets SET updated_at = datetime(json_extract(payload, '$.createdAt'));"
      "UPDATE app_logs SET created_at = datetime(json_extract(payload, '$.createdAt'));");
  if (!row_times) die("row times: " + row_times.error().message);
  std::cout << " done in " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
  return 0;
}
