/*
 * Pins the error codes and message texts that storage and file failures are turned into. A message
 * has the form "code: context失败：detail", where the code comes from the numeric result or error
 * kind and the detail is free text. The SQLite codes run as a parameterised table, the file codes
 * as a loop over standard error kinds, and each group ends with one full message.
 */
#include "core/errors.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <system_error>

namespace merx {
namespace {

TEST(CoreErrors, StorageMessageJoinsCodeContextAndDetail) {
  EXPECT_EQ(errors::storage_error_message("file_not_found", "检查本地文件", "path does not exist"),
            "file_not_found: 检查本地文件失败：path does not exist");
}

// One row of the table: a SQLite result, primary or extended, and the code it must give.
struct SqliteCase {
  int result;
  const char* code;
};

class CoreErrorsSqlite : public ::testing::TestWithParam<SqliteCase> {};

// An extended result keeps its primary result in the low eight bits: SQLITE_BUSY_SNAPSHOT is 517,
// and 517 & 255 is 5, SQLITE_BUSY. Both must therefore give the same code.
TEST_P(CoreErrorsSqlite, MapsPrimaryAndExtendedResults) {
  EXPECT_EQ(errors::sqlite_error_code(GetParam().result), GetParam().code) << GetParam().result;
}

// The last four rows share the general "sqlite_error", the code for results without a group of
// their own. SQLITE_CANTOPEN counts as a permission problem and SQLITE_PROTOCOL as an I/O error.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreErrorsSqlite,
    ::testing::Values(SqliteCase{SQLITE_PERM, "sqlite_permission"}, SqliteCase{SQLITE_READONLY, "sqlite_permission"},
                      SqliteCase{SQLITE_CANTOPEN, "sqlite_permission"},
                      SqliteCase{SQLITE_READONLY_DBMOVED, "sqlite_permission"},
                      SqliteCase{SQLITE_BUSY, "sqlite_locked"}, SqliteCase{SQLITE_LOCKED, "sqlite_locked"},
                      SqliteCase{SQLITE_BUSY_SNAPSHOT, "sqlite_locked"}, SqliteCase{SQLITE_IOERR, "sqlite_io_error"},
                      SqliteCase{SQLITE_IOERR_READ, "sqlite_io_error"}, SqliteCase{SQLITE_PROTOCOL, "sqlite_io_error"},
                      SqliteCase{SQLITE_CORRUPT, "sqlite_corrupt"}, SqliteCase{SQLITE_NOTADB, "sqlite_corrupt"},
                      SqliteCase{SQLITE_FULL, "sqlite_disk_full"}, SqliteCase{SQLITE_CONSTRAINT, "sqlite_constraint"},
                      SqliteCase{SQLITE_CONSTRAINT_PRIMARYKEY, "sqlite_constraint"},
                      SqliteCase{SQLITE_ERROR, "sqlite_error"}, SqliteCase{SQLITE_MISMATCH, "sqlite_error"},
                      SqliteCase{SQLITE_RANGE, "sqlite_error"}, SqliteCase{SQLITE_NOMEM, "sqlite_error"}));

TEST(CoreErrors, SqliteMessageUsesTheCodeOfTheResult) {
  EXPECT_EQ(errors::sqlite_error_message("打开运行时数据库", SQLITE_BUSY, "database is locked"),
            "sqlite_locked: 打开运行时数据库失败：database is locked");
}

// Both permission kinds share one code, while a directory in place of a file falls into the
// general "file_io_error".
TEST(CoreErrors, FileCodesFollowTheErrorKind) {
  const struct {
    std::errc error;
    const char* code;
  } cases[] = {
      {std::errc::no_such_file_or_directory, "file_not_found"},
      {std::errc::permission_denied, "file_permission_denied"},
      {std::errc::operation_not_permitted, "file_permission_denied"},
      {std::errc::file_exists, "file_already_exists"},
      {std::errc::invalid_argument, "file_invalid_path"},
      {std::errc::no_space_on_device, "file_disk_full"},
      {std::errc::is_a_directory, "file_io_error"},
      {std::errc::io_error, "file_io_error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errors::file_error_code(std::make_error_code(c.error)), c.code) << c.code;
  }
  // Here the detail is not passed in: it is the system's own text for the error code.
  const auto message =
      errors::file_io_error_message("打开系统文件管理器", std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(message, "file_permission_denied: 打开系统文件管理器失败：Permission denied");
}

}  // namespace
}  // namespace merx
