#pragma once

#include "core/result.hpp"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// A prepared statement kept on its connection between uses.
struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool in_use = false;
};

// An open SQLite handle with the statements kept prepared on it (none unless caching is on).
struct ConnectionHandle {
  explicit ConnectionHandle(sqlite3* handle) : db(handle) {}
  ConnectionHandle(const ConnectionHandle&) = delete;
  ConnectionHandle& operator=(const ConnectionHandle&) = delete;
  ~ConnectionHandle();

  // Whether the handle can serve another command: no open transaction, no statement left running.
  bool idle();
  // Whether a kept statement is still held by a Statement object.
  bool lends_statement() const;

  sqlite3* db = nullptr;
  bool cache_statements = false;
  std::unordered_map<std::string, CachedStatement> statements;
  // Row counts read while the database stood as `counts_state` says (see Connection::remembered_count).
  std::unordered_map<std::string, std::int64_t> counts;
  std::array<std::int64_t, 3> counts_state{-1, -1, -1};
};

// One open database connection. A plain one is closed when it goes out of scope; one lent by a pool goes back
// to it instead, with its prepared statements.
class Connection {
 public:
  using ReturnFn = std::function<void(std::unique_ptr<ConnectionHandle>)>;

  static SqlResult<Connection> open(const std::filesystem::path& path);
  // A connection over `handle` that hands it to `give_back` when it goes out of scope.
  static Connection lend(std::unique_ptr<ConnectionHandle> handle, ReturnFn give_back);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  SqlStatus exec(std::string_view sql);
  // On a connection that keeps its statements, the same text is compiled once and reused afterwards.
  SqlResult<Statement> prepare(std::string_view sql);
  SqlStatus set_busy_timeout(int milliseconds);
  std::int64_t changes() const;
  sqlite3* handle() const { return db_; }
  // Row counts are remembered on a pooled connection for as long as nothing can have changed them: no write
  // through this connection, no commit by another one, no schema change. Counting a large table reads all of it.
  std::optional<std::int64_t> remembered_count(std::string_view key);
  void remember_count(std::string_view key, std::int64_t count);

  // Hands the open handle over (to a pool); the connection is left closed.
  std::unique_ptr<ConnectionHandle> take_handle();

  // The failure for the connection's last result code (the one funnel every call goes through).
  SqliteError error(int code) const;

 private:
  Connection(std::unique_ptr<ConnectionHandle> handle, ReturnFn give_back);
  void close();
  std::unique_ptr<ConnectionHandle> handle_;
  ReturnFn give_back_;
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
  // The text of a column without a copy; valid until the statement moves on.
  std::string_view column_view(int index) const;
  std::optional<std::string> column_optional_text(int index) const;
  std::int64_t column_int(int index) const;
  double column_double(int index) const;
  bool column_is_null(int index) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, CachedStatement* cached = nullptr)
      : db_(db), stmt_(stmt), cached_(cached) {}
  void release();
  SqliteError bind_error_;
  bool bind_failed_ = false;
  void note_bind(int rc);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // Set for a statement kept by its connection: it is reset and handed back, not finalised.
  CachedStatement* cached_ = nullptr;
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
