#pragma once

#include "core/result.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace merx::store {

// An SQLite failure: the result code and the library's message for it.
struct SqliteError {
  int code = SQLITE_ERROR;
  std::string message;

  // The storage error text for this failure in the given context.
  std::string describe(std::string_view context) const;
};

template <class T>
using SqlResult = Result<T, SqliteError>;
using SqlStatus = Result<void, SqliteError>;

class Statement;

// One open database connection; closed when it goes out of scope.
class Connection {
 public:
  static SqlResult<Connection> open(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  SqlStatus exec(std::string_view sql);
  SqlResult<Statement> prepare(std::string_view sql);
  SqlStatus set_busy_timeout(int milliseconds);
  std::int64_t changes() const;
  sqlite3* handle() const { return db_; }

  // The failure for the connection's last result code (the one funnel every call goes through).
  SqliteError error(int code) const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A prepared statement with positional parameters (?1, ?2, …).
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind_null(int index);

  // Advances: true while a row is available, false when done.
  SqlResult<bool> step();
  // Runs to completion, ignoring rows.
  SqlStatus run();
  SqlStatus reset();

  std::string column_text(int index) const;
  std::optional<std::string> column_optional_text(int index) const;
  std::int64_t column_int(int index) const;
  double column_double(int index) const;
  bool column_is_null(int index) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SqliteError bind_error_;
  bool bind_failed_ = false;
  void note_bind(int rc);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A transaction rolled back unless committed.
class Transaction {
 public:
  static SqlResult<Transaction> begin(Connection& connection, bool immediate = true);
  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  SqlStatus commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_ = nullptr;
};

}  // namespace merx::store
