// Benchmark of the runtime-record commands over a large database, against the same statements run bare
// through the sqlite3 command-line tool on the same file.
//
//   records_bench [--home DIR] [--runs N] [--no-cli] [--payload-only] [--only TEXT]
//
// With --home the database under DIR is reused when it is already filled (100,000 tasks, 100,000 assets,
// 200,000 logs); otherwise a fresh one is filled first. The search tables are then merged as the application
// merges them when idle. Figures are medians of N runs (default 15), in ms. Last comes the payload case: the
// reply of a 500-log page through the command dispatcher beside the same bytes handed over as they are.
// "command" is the wall time, "cpu" the time the benchmark's thread ran (steadier on a busy machine); --only
// runs the cases whose name contains TEXT.
#include "bridge/dispatcher.hpp"
#include "core/app_paths.hpp"
#include "core/json.hpp"
#include "store/logs.hpp"
#include "store/records.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. run_cli passes it on so that sqlite3 starts with
// the benchmark's own environment.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using merx::Json;
using merx::Status;
namespace store = merx::store;

// The store of the data folder the environment names (the bench's HOME), as the program opens it.
store::Store& bench_store() {
  // Built on the first call, so main must set the environment before anything asks for the store.
  // payload() changes XDG_DATA_HOME later and works through its own dispatcher, not through this
  // object.
  static store::Store opened = store::Store::at_platform_location();
  return opened;
}

// These counts also set the age of each record and the threshold at which fill() takes a database
// as already filled.
constexpr int kTasks = 100'000;
constexpr int kAssets = 100'000;
constexpr int kLogs = 200'000;

// std::exit skips the destructors of local objects and the clean-up at the end of main, so a
// temporary folder stays on disk after a failure.
[[noreturn]] void die(const std::string& message) {
  std::cerr << "records_bench: " << message << "\n";
  std::exit(1);
}

template <class T>
T must(merx::Result<T> result, const char* what) {
  // Moves the value out of the result it owns. On an error the program ends, so a failed call
  // never yields a figure.
  if (!result) die(std::string(what) + ": " + result.error());
  return std::move(result).value();
}

void must(const Status& status, const char* what) {
  if (!status) die(std::string(what) + ": " + status.error());
}

// ---------------------------------------------------------------------------------------------------------------
// Realistic records: sizes and field spreads like those the tools write.

struct Generator {
  // With this seed and the fixed base time in iso(), a fresh fill writes the same records on any
  // day. A changed number or order of draws shifts all that follow, and with them the rows the
  // cases match.
  std::mt19937_64 rng{20240601};

  // n must be above zero. The remainder keeps the sequence independent of the standard library,
  // unlike std::uniform_int_distribution.
  int pick(int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); }
  template <std::size_t N>
  const char* pick(const std::array<const char*, N>& items) {
    return items[static_cast<std::size_t>(pick(N))];
  }

  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // 32 hex digits and four dashes in the 8-4-4-4-12 shape. rare_log_text relies on the first
    // eight characters being digits without a dash.
    for (int i = 0; i < 36; ++i) out += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[pick(16)];
    return out;
  }

  // ISO time `minutes_ago` before a fixed "now".
  static std::string iso(std::int64_t minutes_ago, int millis) {
    // The "last week" cases filter from 2024-12-25, seven days before this base. Moving the base
    // changes how many rows they match.
    const std::time_t base = 1'735'689'600;  // 2025-01-01T00:00:00Z
    // A negative minutes_ago gives a time after the base; payload_logs uses that.
    const std::time_t t = base - minutes_ago * 60;
    std::tm tm{};
    // UTC, so the machine's time zone has no effect and the Z in the text is true.
    gmtime_r(&t, &tm);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buffer;
  }

  std::string chinese(int chars) {
    static const std::array<const char*, 24> words = {"商品", "主图", "详情", "白底", "场景", "模特", "质感", "高清",
                                                      "促销", "新品", "夏季", "爆款", "包装", "细节", "卖点", "构图",
                                                      "光影", "背景", "材质", "颜色", "尺寸", "平台", "店铺", "活动"};
    std::string out;
    // Two characters per word: chinese(30) draws 15 words, and an odd count is rounded down. With
    // 24 words, a given pair such as 促销新品 turns up at a given place once in 576 draws.
    for (int i = 0; i < chars / 2; ++i) out += words[static_cast<std::size_t>(pick(24))];
    return out;
  }
};

// "roi" is one of eight ids, so about 12,500 of the 100,000 assets belong to it. The toolId cases
// ask for this id and need it to stay in the list.
constexpr std::array<const char*, 8> kToolIds = {
    "main-image", "custom-product-image", "competitor-template", "text-to-image",
    "roi",        "image-suite",          "marketing-calendar",  "video-script"};
constexpr std::array<const char*, 6> kPlatforms = {"taobao", "jd", "pinduoduo", "douyin", "ozon", "amazon"};
constexpr std::array<const char*, 4> kProviders = {"apimart", "openai", "siliconflow", "custom-provider"};
constexpr std::array<const char*, 5> kStatuses = {"queued", "running", "succeeded", "failed", "cancelled"};
// "storage" is one of six, which gives about 33,000 of the 200,000 logs. The common-word search
// and the category cases build on that share.
constexpr std::array<const char*, 6> kCategories = {"app", "ui", "provider", "storage", "task", "network"};
// "image" stands twice, so half of the assets are images and a quarter each are videos and
// documents.
constexpr std::array<const char*, 4> kAssetTypes = {"image", "image", "video", "document"};

Json make_task(Generator& g, int i) {
  // i = kTasks, as the write cases pass it, gives age 0: a task created one minute after the
  // newest filled one.
  const std::int64_t age = kTasks - i;  // one per minute, oldest first
  const char* status = g.pick(kStatuses);
  // The updatedAt field uses age - 1, one minute after creation. Progress is drawn only when the
  // task has not succeeded, so tasks do not all take the same number of draws.
  Json task = {
      {"id", "task_" + g.uuid()},
      {"toolId", g.pick(kToolIds)},
      {"toolName", "电商套图"},
      {"status", status},
      {"progress", std::string(status) == "succeeded" ? 100 : g.pick(100)},
      {"productName", g.chinese(12)},
      {"platformId", g.pick(kPlatforms)},
      {"providerId", g.pick(kProviders)},
      {"modelName", "gpt-image-1"},
      {"inputSummary", g.chinese(60)},
      {"prompt", g.chinese(160)},
      {"createdAt", Generator::iso(age, g.pick(1000))},
      {"updatedAt", Generator::iso(age - 1, g.pick(1000))},
      {"outputAssetIds", Json::array({"asset_" + g.uuid(), "asset_" + g.uuid()})},
      {"metadata", {{"runId", "run_" + g.uuid()}, {"ratio", "1:1"}, {"resolution", "2k"}, {"agentId", "agent_main"}}}};
  // The std::string makes this a comparison of text; two const char* would be compared by address.
  if (std::string(status) == "failed") task["errorSummary"] = "Provider 返回 429：请求过于频繁，请稍后重试。";
  return task;
}

Json make_asset(Generator& g, int i) {
  const std::int64_t age = kAssets - i;
  const char* tool = g.pick(kToolIds);
  const bool exported = g.pick(10) == 0;
  // The filePath is text only: no picture is written for these assets. Type and source come from
  // separate draws, so an export can be of any of the types.
  Json asset = {
      {"id", "asset_" + g.uuid()},
      {"taskId", "task_" + g.uuid()},
      {"toolName", "电商套图"},
      {"type", g.pick(kAssetTypes)},
      {"source", exported ? "export" : "generated"},
      {"assetRole", exported ? "export" : "main"},
      {"title", g.chinese(10) + "-" + std::to_string(i % 100)},
      {"productName", g.chinese(12)},
      {"prompt", g.chinese(150)},
      {"filePath", "/home/user/.local/share/com.merx.ecommerce-toolbox/assets/generated/" + g.uuid() + ".png"},
      {"remoteUrl", "https://cdn.example.com/tasks/" + g.uuid() + ".png"},
      {"providerId", g.pick(kProviders)},
      {"modelName", "gpt-image-1"},
      {"createdAt", Generator::iso(age, g.pick(1000))},
      {"metadata", {{"runId", "run_" + g.uuid()}, {"slot", g.pick(6)}, {"ratio", "3:4"}}}};
  // Older tools kept the tool id only in the metadata.
  if (g.pick(4) == 0) {
    // About a quarter of the assets take this branch. For "roi" that is some 3,100 of 12,500, so a
    // toolId filter has to look in both places to find them all.
    asset["metadata"]["toolId"] = tool;
  } else {
    asset["toolId"] = tool;
  }
  return asset;
}

Json make_log(Generator& g, int i) {
  // Integer division puts two logs in a minute: i = 199,998 and 199,997 both get age 1. The
  // newest, i = 199,999, gets age 0.
  const std::int64_t age = (kLogs - i) / 2;
  // A single roll keeps level, event, recoverable and statusCode consistent: 8% errors with 500,
  // 12% warnings with 429, 60% info and 20% debug.
  const int roll = g.pick(100);
  const char* level = roll < 8 ? "error" : roll < 20 ? "warning" : roll < 80 ? "info" : "debug";
  const char* category = g.pick(kCategories);
  Json log = {{"id", "log_" + g.uuid()},
              {"createdAt", Generator::iso(age, g.pick(1000))},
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
              {"recoverable", roll < 8 ? false : true},
              {"durationMs", g.pick(5000)},
              {"metadata", {{"model", "gpt-image-1"}, {"attempt", g.pick(3) + 1}, {"slot", g.pick(6)}}}};
  if (roll < 20) log["statusCode"] = roll < 8 ? 500 : 429;
  return log;
}

// ---------------------------------------------------------------------------------------------------------------

std::int64_t count_of(merx::store::Connection& connection, const char* table) {
  return must(store::count_rows(connection, table), "count");
}

void fill(Generator& g) {
  auto connection = must(bench_store().open(), "open");
  // All three tables must reach their count. The test is >= because the write cases add rows to a
  // database that is used again.
  if (count_of(connection, "task_records") >= kTasks && count_of(connection, "generated_assets") >= kAssets &&
      count_of(connection, "app_logs") >= kLogs) {
    return;
  }
  std::cout << "filling the database…" << std::flush;
  const auto start = std::chrono::steady_clock::now();
  // One writer serves all 400,000 rows of the three loops.
  store::PayloadWriter writer(connection);
  must(store::with_committed_writes(
           connection,
           [&]() -> Status {
             for (int i = 0; i < kTasks; ++i) {
               Json task = make_task(g, i);
               // A failed save returns its Status at once, which skips the remaining rows and
               // loops; must() then reports it under "fill".
               if (auto s = writer.save("task_records", task["id"].get<std::string>(), task); !s) {
                 return s;
               }
             }
             for (int i = 0; i < kAssets; ++i) {
               Json asset = make_asset(g, i);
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
  // Row times as they would be after months of use: the row's last write follows its payload time.
  auto row_times = connection.exec(
      "UPDATE task_records SET updated_at = datetime(json_extract(payload, '$.updatedAt'));"
      "UPDATE generated_assets SET updated_at = datetime(json_extract(payload, '$.createdAt'));"
      "UPDATE app_logs SET created_at = datetime(json_extract(payload, '$.createdAt'));");
  if (!row_times) die("row times: " + row_times.error().message);
  // The figure covers making the records, writing them and setting the row times.
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << " done in " << seconds << " s\n";
}

// The search tables merged step by step, as the application does once it has been idle for a while.
void merge_when_idle() {
  auto connection = must(bench_store().open(), "open");
  int steps = 0;
  double longest = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::string_view table : store::kSearchTables) {
    // Each call does one bounded piece of work and answers whether more is left. A table with
    // nothing to merge still counts as one step.
    for (;;) {
      bool more = false;
      const auto step_start = std::chrono::steady_clock::now();
      // Uses the step size of IdleSearchMerger, so the longest step printed below is for pieces of
      // the size the application works in.
      more = must(store::merge_search_segments(connection, table, store::IdleSearchMerger::kPagesPerStep), "merge");
      longest = std::max(
          longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - step_start).count());
      ++steps;
      if (!more) break;
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "idle merge of the search tables: " << steps << " steps in " << seconds << " s, longest step " << longest
            << " ms\n";
}

// ---------------------------------------------------------------------------------------------------------------
// Timing.

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value; main and measure() keep the run count at 1 or more. For an even
  // count this is the upper of the middle two: 1, 2, 3, 4 gives 3.
  return values[values.size() / 2];
}

template <class F>
double time_ms(F&& body) {
  // steady_clock does not jump when the system time is set, so a run cannot come out negative.
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double thread_cpu_ms() {
  timespec now{};
  // Counts the calling thread alone. Time spent waiting for the disk, in other threads or in the
  // sqlite3 process does not show up here.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string sql_literal(std::string_view value) {
  std::string out = "'";
  for (char ch : value) {
    out += ch;
    // A quote inside a literal is written twice in SQL: it's becomes 'it''s'.
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// The statement with its "?" placeholders replaced by literals, as typed into the command-line tool.
std::string inline_parameters(std::string_view sql, const std::vector<std::string>& parameters) {
  std::string out;
  std::size_t next = 0;
  for (char ch : sql) {
    // Only the statement is scanned, not the text put in, so a question mark inside a parameter
    // stays as it is. "id = ? LIMIT ?" with a and 30 becomes "id = 'a' LIMIT '30'". Placeholders
    // beyond the last parameter are copied unchanged.
    if (ch == '?' && next < parameters.size()) {
      out += sql_literal(parameters[next++]);
    } else {
      out += ch;
    }
  }
  return out;
}

// Runs `sqlite3 -batch db` with the script on standard input (no shell) and answers the wall time in ms.
double run_cli(const fs::path& db, const fs::path& script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 0 reads the script and descriptor 1 goes to /dev/null, so sqlite3 still formats its
  // rows but no terminal slows it down. Errors still reach standard error.
  posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The argument array takes char*, not const char*, so the texts live in strings that outlast the
  // spawn call.
  std::string program = "sqlite3";
  std::string batch = "-batch";
  std::string path = db.string();
  char* args[] = {program.data(), batch.data(), path.data(), nullptr};
  pid_t pid = 0;
  // The time spans process start, opening the database, running the script and exit. calibrate()
  // measures the fixed part so that measure() can take it off.
  const auto start = std::chrono::steady_clock::now();
  // posix_spawnp searches PATH and returns an error number instead of setting errno; zero means
  // started.
  if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, args, environ) != 0) die("cannot start sqlite3");
  int status = 0;
  // Waits for the end of the process, which closes the timed span, and also reaps it.
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  // The exit code has a meaning only after WIFEXITED; a process ended by a signal counts as failed
  // too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("sqlite3 failed on " + script.string());
  return ms;
}

// One line of the report. The command is timed as a whole, whereas bare_sql is called outside the
// timed span. An empty bare_sql shows "-" in the CLI column.
struct Case {
  std::string name;
  double goal_ms;  // 0: reported only
  std::function<void()> command;
  std::function<std::string()> bare_sql;  // one run's statements for the command-line tool
  int runs = 0;                           // 0: the default
};

// db and scratch must be set before calibrate(), and calibrate() must run before the first case
// with bare SQL, or nothing is taken off its CLI figures. With --payload-only they stay empty,
// which works because the payload cases have no bare SQL.
struct Bench {
  fs::path db;
  fs::path scratch;
  int runs = 15;
  bool cli = true;
  double cli_baseline = 0;
  std::string only;  // when set, only the cases whose name contains it

  void calibrate() {
    if (!cli) return;
    const fs::path script = scratch / "baseline.sql";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before sqlite3 opens it. SELECT 1 reads no table, which leaves just the cost of the process.
    std::ofstream(script) << "SELECT 1;\n";
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(run_cli(db, script));
    cli_baseline = median(times);
  }

  double measure(const Case& c) {
    // A skipped case answers 0, and payload() tests for that before it divides.
    if (!only.empty() && c.name.find(only) == std::string::npos) return 0;
    const int n = c.runs > 0 ? c.runs : runs;
    std::vector<double> ours;
    std::vector<double> cpu;
    // All runs of the command come before the first CLI run. The CPU readings enclose the timed
    // call, so both figures describe the same run.
    for (int i = 0; i < n; ++i) {
      const double cpu_start = thread_cpu_ms();
      ours.push_back(time_ms(c.command));
      cpu.push_back(thread_cpu_ms() - cpu_start);
    }
    const double mine = median(ours);
    std::string bare = "-";
    if (cli && c.bare_sql) {
      std::vector<double> theirs;
      for (int i = 0; i < n; ++i) {
        const fs::path script = scratch / "case.sql";
        // Written anew for each run because the text can differ: the "new task" case needs a fresh
        // id every time, or from the second run on it would measure a rewrite.
        std::ofstream(script) << c.bare_sql();
        theirs.push_back(run_cli(db, script) - cli_baseline);
      }
      char buffer[32];
      // Timing noise can push a fast statement below the baseline, so the median is held at zero
      // or above.
      std::snprintf(buffer, sizeof buffer, "%.2f", std::max(0.0, median(theirs)));
      bare = buffer;
    }
    char line[256];
    // A figure equal to the goal counts as OVER. A goal of 0 gives no verdict.
    const char* verdict = c.goal_ms <= 0 ? "" : mine < c.goal_ms ? "ok" : "OVER";
    // The widths must match the header that main prints. The CPU median comes last, after goal and
    // verdict.
    std::snprintf(line, sizeof line, "%-58s %9.2f %12s %8s %5s %9.2f\n", c.name.c_str(), mine, bare.c_str(),
                  c.goal_ms > 0 ? std::to_string(static_cast<int>(c.goal_ms)).c_str() : "-", verdict, median(cpu));
    std::cout << line << std::flush;
    return mine;
  }
};

store::RuntimeQueryOptions options_of(const Json& json) {
  return must(store::RuntimeQueryOptions::from_json(json), "options");
}

// The page statement exactly as query_runtime_records builds it, with its parameters.
std::string page_sql(const Json& json, bool allow_search_table = true) {
  const auto options = options_of(json);
  // The connection is needed because the plan depends on the database itself, such as whether the
  // search table can be used for this query.
  auto connection = must(bench_store().open(), "open");
  const auto table = must(store::runtime_table_for_kind(options.kind), "kind");
  // Without a search table the where clause falls back to LIKE. The fallback cases pass false to
  // get that statement.
  const auto search =
      allow_search_table ? store::searchable_fts_table(connection, table.table, options.query) : std::nullopt;
  const auto plan = store::search_plan(connection, table, search, options);
  const auto where = store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, search,
                                                       store::tool_filter_plan(connection, table, options), plan);
  auto parameters = where.parameters;
  // Placeholders are filled by position, so limit and offset must follow the parameters of the
  // where clause. A missing offset counts as 0.
  parameters.push_back(std::to_string(store::runtime_page_limit(options.limit)));
  parameters.push_back(std::to_string(options.offset.value_or(0)));
  std::string order(store::runtime_order_clause(table, options.sort));
  // Rows with equal sort values need a second key for a stable order. The rowid follows the
  // direction of the main sort.
  if (plan == store::SearchPlan::Lookup) order += order.ends_with(" ASC") ? ", rowid ASC" : ", rowid DESC";
  std::string sql =
      "SELECT payload FROM " + std::string(table.table) + where.sql + " ORDER BY " + order + " LIMIT ? OFFSET ?";
  // Limits as numbers, as the command binds them.
  std::string out = inline_parameters(sql, parameters);
  // rfind takes the last match, so a search text that itself contains LIMIT cannot be cut by
  // mistake. The tail "LIMIT '30' OFFSET '0'" turns into "LIMIT 30 OFFSET 0".
  const auto pos = out.rfind("LIMIT '");
  if (pos != std::string::npos) {
    std::string tail = out.substr(pos);
    std::string cleaned;
    for (char ch : tail) {
      if (ch != '\'') cleaned += ch;
    }
    out = out.substr(0, pos) + cleaned;
  }
  return out + ";\n";
}

std::string count_sql(const Json& json) {
  const auto options = options_of(json);
  auto connection = must(bench_store().open(), "open");
  const auto table = must(store::runtime_table_for_kind(options.kind), "kind");
  const auto search = store::searchable_fts_table(connection, table.table, options.query);
  // Unlike page_sql, this names ToolFilterPlan::Lookup outright instead of asking
  // tool_filter_plan. A count needs no order, limit or offset.
  const auto where = store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, search,
                                                       store::ToolFilterPlan::Lookup,
                                                       store::search_plan(connection, table, search, options));
  return inline_parameters("SELECT COUNT(*) FROM " + std::string(table.table) + where.sql, where.parameters) + ";\n";
}

// The LIKE fallback through the query code, as it runs when the search table is missing or incomplete.
void like_page(const Json& json) {
  const auto options = options_of(json);
  auto connection = must(bench_store().open(), "open");
  const auto table = must(store::runtime_table_for_kind(options.kind), "kind");
  // Passing no search table forces the LIKE form even though the filled database has one.
  const auto where =
      store::build_runtime_where_clause(table, store::runtime_time_expression(table), options, std::nullopt);
  auto statement =
      connection.prepare("SELECT payload FROM " + std::string(table.table) + where.sql + " ORDER BY " +
                         std::string(store::runtime_order_clause(table, options.sort)) + " LIMIT ? OFFSET ?");
  if (!statement) die(statement.error().message);
  // SQLite numbers parameters from 1. The filters are bound first, then limit and offset, in the
  // order of the question marks. The offset is fixed at 0 here, whatever the options say.
  int index = 1;
  for (const auto& parameter : where.parameters) statement->bind(index++, parameter);
  statement->bind(index++, static_cast<std::int64_t>(store::runtime_page_limit(options.limit)));
  statement->bind(index, static_cast<std::int64_t>(0));
  Json rows = Json::array();
  for (;;) {
    auto row = statement->step();
    // Two separate outcomes: no result is an error and ends the program, while a result of false
    // means the rows are used up.
    if (!row) die(row.error().message);
    if (!*row) break;
    // The rows are parsed and then dropped, so the figure includes reading the JSON.
    rows.push_back(Json::parse(statement->column_text(0)));
  }
}

// Builds the record's upsert and then replaces its search row. The delete comes first so that a
// rewrite does not leave the old text searchable; for a new record it finds nothing.
std::string upsert_sql(std::string_view table, const Json& payload) {
  const std::string id = payload["id"].get<std::string>();
  // The table must have a search table, since the answer is used without a test. Both callers'
  // tables, app_logs and task_records, do.
  const std::string search_table(*store::fts_table_for(table));
  // A plain script cannot carry the RETURNING value into the next statement, so the two search
  // statements look the rowid up by id.
  const std::string rowid = "(SELECT rowid FROM " + std::string(table) + " WHERE id = " + sql_literal(id) + ")";
  const std::string column = table == "app_logs" ? "created_at" : "updated_at";
  return "INSERT INTO " + std::string(table) + " (id, payload, " + column + ") VALUES (" + sql_literal(id) + ", " +
         sql_literal(merx::to_json_text(payload)) +
         ", CURRENT_TIMESTAMP) ON CONFLICT(id) DO UPDATE SET payload = excluded.payload, " + column +
         " = CURRENT_TIMESTAMP RETURNING rowid;\nDELETE FROM " + search_table + " WHERE rowid = " + rowid +
         ";\nINSERT INTO " + search_table + " (rowid, id, content) VALUES (" + rowid + ", " + sql_literal(id) + ", " +
         sql_literal(store::search_content(table, payload)) + ");\n";
}

// Texts that occur in the filled logs: a request-id fragment (rare), a Chinese word pair, a category (common).
std::string rare_log_text() {
  auto connection = must(bench_store().open(), "open");
  // Needs a log at rowid 1000; without one the program ends rather than search for an empty text.
  auto statement = connection.prepare("SELECT json_extract(payload, '$.requestId') FROM app_logs WHERE rowid = 1000");
  if (!statement) die("request id");
  auto row = statement->step();
  if (!row || !*row) die("request id");
  // Nine characters are "req_" and five hex digits. Those have 1,048,576 combinations for 200,000
  // logs, so few if any other request ids share them.
  return statement->column_text(0).substr(0, 9);
}

// The records of the interface's payload measure: 500 log entries, about 217 KiB of JSON.
Json payload_logs(int count) {
  static const std::array<const char*, 4> levels = {"info", "warning", "error", "debug"};
  static const std::array<const char*, 6> categories = {"app", "provider", "storage", "task", "ui", "network"};
  Json entries = Json::array();
  // Each field follows from n, with no random draws, so the size of the reply is the same on every
  // run. Example: n = 7 gives level debug (7 % 4 = 3), category provider (7 % 6 = 1) and status
  // 502. Times run forward from the base, one minute per entry.
  for (int n = 0; n < count; ++n) {
    char id[32];
    std::snprintf(id, sizeof id, "log_perf_%05d", n);
    entries.push_back(
        {{"id", id},
         {"createdAt", Generator::iso(-n, 0)},
         {"level", levels[static_cast<std::size_t>(n % 4)]},
         {"category", categories[static_cast<std::size_t>(n % 6)]},
         {"event", "perf.synthetic_" + std::to_string(n % 17)},
         {"scope", "性能测试"},
         {"message", "第 " + std::to_string(n) + " 条合成日志：上传网关返回 " + std::to_string(500 + n % 5) +
                         "，已重试 " + std::to_string(n % 4) + " 次"},
         {"detail", "request " + std::to_string(n) + " to provider apimart took " + std::to_string(100 + n % 900) +
                        " ms; queue depth " + std::to_string(n % 6)},
         {"statusCode", 500 + n % 5},
         {"providerId", "apimart"},
         {"platformId", "amazon"},
         {"durationMs", 100 + n % 900},
         {"source", "ratios.payloadRecords"},
         {"recoverable", n % 2 == 0},
         {"metadata", {{"attempt", n % 4}, {"tool", "image-set"}, {"sku", "SKU-" + std::to_string(1000 + n)}}}});
  }
  return entries;
}

// answer_payload_bytes is a free function without state of its own, so it finds the reply here.
// payload() must fill it before that command is measured.
std::string g_payload_bytes;

merx::bridge::CommandResult answer_payload_bytes(merx::bridge::CommandContext&, const merx::bridge::Args&) {
  return merx::bridge::json_text_result(g_payload_bytes);
}

// A page of 500 logs through the dispatcher (database, reply text) beside a command that answers the same bytes
// as they are: the ratio is what reading and writing the records costs over handing the text on.
void payload(Bench& bench, const fs::path& home) {
  // A folder of its own keeps the 500 entries apart from the filled database. Removing it first
  // clears what an interrupted run left, so the page holds exactly these logs.
  const fs::path data = home / "payload-data";
  fs::remove_all(data);
  fs::create_directories(data);
  // Must come before the dispatcher is built and called, so that its commands work on this folder.
  // The variable keeps this value afterwards, which is why main runs this case last.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  merx::bridge::Dispatcher dispatcher;
  const auto appended = dispatcher.call("append_runtime_logs", Json{{"entries", payload_logs(500)}});
  if (!appended.ok) die("append: " + appended.json);
  const Json arguments = {{"options", {{"kind", "log"}, {"limit", 500}}}};
  // This first call is not timed. It checks that the query works and supplies the bytes for the
  // two cases that follow it.
  const auto first = dispatcher.call("query_runtime_records", arguments);
  if (!first.ok) die("query: " + first.json);
  g_payload_bytes = first.json;
  dispatcher.add({"answer_payload_bytes", merx::bridge::CommandMode::Sync, {}, &answer_payload_bytes});
  const std::string size = std::to_string(g_payload_bytes.size() / 1024) + " KiB";
  std::cout << "\n";
  // The lambda checks the reply each time, since a failed query would otherwise show up as a very
  // fast one.
  const double query = bench.measure({"payload: query_runtime_records, 500 logs (" + size + ")",
                                      0,
                                      [&] {
                                        if (!dispatcher.call("query_runtime_records", arguments).ok) die("query");
                                      },
                                      {}});
  // Goes through the same dispatcher as the query, so the cost of the call itself is in both
  // figures and the ratio shows the work on the records.
  const double floor = bench.measure({"payload: the same " + size + " answered as they are (floor)",
                                      0,
                                      [&] { (void)dispatcher.call("answer_payload_bytes", Json::object()); },
                                      {}});
  // No database and no dispatcher: the cost of parsing and writing the JSON alone, to set against
  // the query figure.
  bench.measure({"payload: the same records parsed and written anew",
                 0,
                 [&] { (void)merx::to_json_text(Json::parse(g_payload_bytes)); },
                 {}});
  // The floor is 0 when --only left that case out; the ratio is then printed as 0.00.
  std::printf("payload: query / floor = %.2f\n", floor > 0 ? query / floor : 0.0);
  fs::remove_all(data);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> home;
  Bench bench;
  bool payload_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that takes a value matches only when another argument follows. A trailing --home
    // therefore ends in the usage message.
    if (arg == "--home" && i + 1 < argc) {
      home = fs::path(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      // atoi answers 0 for text that is not a number, and the lower bound turns that into one run,
      // which median() needs.
      bench.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-cli") {
      bench.cli = false;
    } else if (arg == "--only" && i + 1 < argc) {
      bench.only = argv[++i];
    } else if (arg == "--payload-only") {
      payload_only = true;
    } else {
      die("usage: records_bench [--home DIR] [--runs N] [--no-cli] [--payload-only] [--only TEXT]");
    }
  }
  const bool temporary = !home;
  if (temporary) {
    std::string pattern = (fs::temp_directory_path() / "merx-records-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the string
    // afterwards holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) die("cannot create a temporary folder");
    home = fs::path(pattern);
  }
  fs::create_directories(*home / "data");
  // Set before fill() makes the first call to bench_store(). payload() needs neither the filled
  // database nor the merge, so --payload-only leaves before them.
  setenv("HOME", home->c_str(), 1);
  setenv("XDG_DATA_HOME", (*home / "data").c_str(), 1);
  if (payload_only) {
    payload(bench, *home);
    if (temporary) fs::remove_all(*home);
    return 0;
  }
  // One generator serves the fill and the later write cases.
  Generator g;
  fill(g);
  // Runs on a reused database as well, so the search cases start from merged tables either way.
  merge_when_idle();
  bench.db = must(bench_store().database_path(), "database path");
  bench.scratch = *home;
  bench.calibrate();

  const std::string rare = rare_log_text();
  std::cout << "database " << bench.db << ", " << bench.runs << " runs per figure (median, ms)";
  if (bench.cli)
    std::cout << "; sqlite3 CLI figures are process time minus an empty run (" << bench.cli_baseline << " ms)";
  std::cout << "\n\n";
  char header[256];
  std::snprintf(header, sizeof header, "%-58s %9s %12s %8s %5s %9s\n", "case", "command", "sqlite3 CLI", "goal", "",
                "cpu");
  std::cout << header;

  // The options are captured by value, and the bare statement is built from the same ones, so both
  // columns answer the same question. A goal of 0 means the figure is reported without a verdict.
  auto page = [&](const std::string& name, Json options, double goal, int runs = 0) {
    bench.measure(
        {name, goal,
         [options] { (void)must(store::query_runtime_records_text(bench_store(), options_of(options)), "query"); },
         [options] { return page_sql(options); }, runs});
  };
  auto count = [&](const std::string& name, Json options, double goal) {
    bench.measure({name, goal,
                   [options] { (void)must(store::count_runtime_records(bench_store(), options_of(options)), "count"); },
                   [options] { return count_sql(options); }});
  };

  page("page: task, newest", {{"kind", "task"}, {"limit", 30}}, 10);
  page("page: asset, newest", {{"kind", "asset"}, {"limit", 30}}, 10);
  page("page: log, newest", {{"kind", "log"}, {"limit", 30}}, 10);
  page("page: toolRun, newest (empty table)", {{"kind", "toolRun"}, {"limit", 30}}, 10);
  page("page: log, level error", {{"kind", "log"}, {"limit", 30}, {"level", "error"}}, 10);
  page("page: log, category storage", {{"kind", "log"}, {"limit", 30}, {"category", "storage"}}, 10);
  page("page: task, status failed", {{"kind", "task"}, {"limit", 30}, {"status", "failed"}}, 10);
  page("page: asset, toolId roi (busy tool)", {{"kind", "asset"}, {"limit", 30}, {"toolId", "roi"}}, 10);
  // No record carries this id, so the page cannot stop early at 30 matches.
  page("page: asset, toolId with no assets", {{"kind", "asset"}, {"limit", 30}, {"toolId", "no-such-tool"}}, 10);
  page("page: asset, assetCategory video", {{"kind", "asset"}, {"limit", 30}, {"assetCategory", "video"}}, 10);
  page("page: asset, assetCategory export", {{"kind", "asset"}, {"limit", 30}, {"assetCategory", "export"}}, 0);
  // The filled tasks lie one minute apart, so seven days hold 10,080 of the 100,000. Logs come two
  // to a minute, which makes about twice that in the next case.
  page("page: task, createdAfter (last week)", {{"kind", "task"}, {"limit", 30}, {"createdAfter", "2024-12-25"}}, 10);
  page("page: log, createdAfter (last week)", {{"kind", "log"}, {"limit", 30}, {"createdAfter", "2024-12-25"}}, 10);
  page("page: task, progress sort", {{"kind", "task"}, {"limit", 30}, {"sort", "progress"}}, 0);
  page("page: asset, title sort", {{"kind", "asset"}, {"limit", 30}, {"sort", "title"}}, 0);
  // The 5,000 rows before the page have to be passed over first, which is the cost this case
  // shows.
  page("page: task, newest, offset 5000", {{"kind", "task"}, {"limit", 30}, {"offset", 5000}}, 0);

  page("search: log '" + rare + "' (rare), trigram table", {{"kind", "log"}, {"limit", 30}, {"query", rare}}, 30);
  page("search: log '促销新品' (Chinese), trigram table", {{"kind", "log"}, {"limit", 30}, {"query", "促销新品"}}, 30);
  page("search: log 'storage' (1 in 6 logs), trigram table", {{"kind", "log"}, {"limit", 30}, {"query", "storage"}},
       30);
  page("search: task '促销新品', trigram table", {{"kind", "task"}, {"limit", 30}, {"query", "促销新品"}}, 0);
  // The same three texts as the log searches above, so the lines can be compared. They run three
  // times instead of the default count.
  for (const std::string term : {rare, std::string("促销新品"), std::string("storage")}) {
    const Json options = {{"kind", "log"}, {"limit", 30}, {"query", term}};
    bench.measure({"search: log '" + term + "', LIKE fallback", 0, [options] { like_page(options); },
                   [options] { return page_sql(options, false); }, 3});
  }

  count("count: log, level error", {{"kind", "log"}, {"level", "error"}}, 30);
  count("count: log, category storage", {{"kind", "log"}, {"category", "storage"}}, 30);
  count("count: task, status failed", {{"kind", "task"}, {"status", "failed"}}, 30);
  count("count: asset, toolId roi", {{"kind", "asset"}, {"toolId", "roi"}}, 30);
  count("count: asset, assetCategory video", {{"kind", "asset"}, {"assetCategory", "video"}}, 30);
  count("count: task, createdAfter", {{"kind", "task"}, {"createdAfter", "2024-12-25"}}, 30);
  count("count: log, createdAfter", {{"kind", "log"}, {"createdAfter", "2024-12-25"}}, 30);
  count("count: log, no filter", {{"kind", "log"}}, 0);

  int batch = 0;
  auto log_batch = [&g, &batch] {
    Json entries = Json::array();
    // Index kLogs - 1 gives age 0, so all entries fall in the minute of the base time. Their ids
    // are drawn anew for each batch.
    for (int i = 0; i < 1000; ++i) entries.push_back(make_log(g, kLogs - 1));
    ++batch;
    return entries;
  };
  bench.measure({"append_runtime_logs: 1,000 entries", 50,
                 [&] { must(store::append_runtime_logs(bench_store(), log_batch()), "append"); },
                 [&] {
                   // One transaction around all 1,000 entries means a single commit. IMMEDIATE
                   // takes the write lock at the start and not at the first insert.
                   std::string sql = "BEGIN IMMEDIATE;\n";
                   for (const auto& entry : log_batch()) sql += upsert_sql("app_logs", entry);
                   return sql + "COMMIT;\n";
                 }});
  // Both sides make a new task per run, so the insert path is measured and not the conflict path.
  bench.measure({"upsert_runtime_record: new task", 2,
                 [&] { must(store::upsert_runtime_record(bench_store(), "task", make_task(g, kTasks)), "upsert"); },
                 [&] { return upsert_sql("task_records", make_task(g, kTasks)); }});
  const Json existing = make_task(g, kTasks);
  // Saved once beforehand, so that even the first timed run meets an existing id and takes the
  // rewrite path.
  must(store::upsert_runtime_record(bench_store(), "task", existing), "upsert");
  bench.measure({"upsert_runtime_record: rewrite of a task", 2,
                 [&] { must(store::upsert_runtime_record(bench_store(), "task", existing), "upsert"); },
                 [&] { return upsert_sql("task_records", existing); }});

  // Where the time of one upsert goes: the same write inside an open transaction, without the commit's disk sync.
  {
    auto connection = must(bench_store().open(), "open");
    // Declared after the connection and so destroyed before it. The braces end both before
    // payload() starts. Nothing in this block commits, which is what keeps the disk sync out of
    // the figure.
    auto transaction = store::Transaction::begin(connection);
    if (!transaction) die(transaction.error().message);
    bench.measure({"save_payload_row: new task, no commit (disk sync excluded)",
                   0,
                   [&] {
                     const Json task = make_task(g, kTasks);
                     must(store::save_payload_row(connection, "task_records", task["id"].get<std::string>(), task),
                          "save");
                   },
                   {}});
  }

  payload(bench, *home);
  // Removes only the folder this run created. One given with --home stays, filled, for the next
  // run.
  if (temporary) fs::remove_all(*home);
  return 0;
}
