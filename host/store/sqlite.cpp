/*
 * Wraps the SQLite C interface in types that own what they open and report failures as results. A
 * Connection holds the handle, prepare() compiles a Statement or borrows one kept on that handle,
 * and a Transaction brackets writes with BEGIN and COMMIT or ROLLBACK. Statements and transactions
 * point into their connection, so they must end before it does. A lent handle travels back through
 * its return function with its kept statements and remembered row counts.
 */
#include "store/sqlite.hpp"

#include "core/errors.hpp"

#include <utility>

namespace merx::store {

std::string SqliteError::describe(std::string_view context) const {
  return errors::sqlite_error_message(context, code, message);
}

namespace {
// Statements a connection keeps at most; the commands use a few dozen distinct texts.
constexpr std::size_t kMaxCachedStatements = 128;
}  // namespace

// Statements go first: sqlite3_close refuses to close a handle that still has unfinalised ones.
ConnectionHandle::~ConnectionHandle() {
  for (auto& [sql, cached] : statements) sqlite3_finalize(cached.stmt);
  sqlite3_close(db);
}

bool ConnectionHandle::lends_statement() const {
  for (const auto& [sql, cached] : statements) {
    if (cached.in_use) return true;
  }
  return false;
}

// Kept statements are checked through their in_use flag. The walk over the handle's own list also
// catches running statements that were never cached, and autocommit is off while a transaction is
// open.
bool ConnectionHandle::idle() {
  if (lends_statement()) return false;
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt != nullptr; stmt = sqlite3_next_stmt(db, stmt)) {
    if (sqlite3_stmt_busy(stmt) != 0) return false;
  }
  return sqlite3_get_autocommit(db) != 0;
}

// NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one at the same
// time. A failed open usually still yields a handle; its message is copied before the handle is
// closed, and a null handle falls back to the generic text for the code.
SqlResult<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    SqliteError error{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    sqlite3_close(db);
    return fail(std::move(error));
  }
  // From here on codes carry their detail, so a comparison with a plain code such as SQLITE_BUSY
  // (5) misses variants like SQLITE_BUSY_SNAPSHOT (517); the low byte is the plain code.
  sqlite3_extended_result_codes(db, 1);
  return Connection(std::make_unique<ConnectionHandle>(db), nullptr);
}

Connection Connection::lend(std::unique_ptr<ConnectionHandle> handle, ReturnFn give_back) {
  return Connection(std::move(handle), std::move(give_back));
}

Connection::Connection(std::unique_ptr<ConnectionHandle> handle, ReturnFn give_back)
    : handle_(std::move(handle)), give_back_(std::move(give_back)), db_(handle_ ? handle_->db : nullptr) {}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::move(other.handle_)),
      give_back_(std::move(other.give_back_)),
      db_(std::exchange(other.db_, nullptr)) {
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  other.give_back_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed or given back before the new one replaces it.
    close();
    handle_ = std::move(other.handle_);
    give_back_ = std::exchange(other.give_back_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

// Compares three numbers with those saved last time: data_version moves on commits by other
// connections, schema_version on schema changes, total_changes on writes through this one. With
// {3, 7, 10} saved, one inserted row gives {3, 7, 11}: the counts are dropped, the new state is
// saved and nothing is answered. The caller then counts and calls remember_count, and the next
// call finds the value.
std::optional<std::int64_t> Connection::remembered_count(std::string_view key) {
  if (!handle_ || !handle_->cache_statements) return std::nullopt;
  std::array<std::int64_t, 3> state{-1, -1, sqlite3_total_changes64(db_)};
  const char* pragmas[] = {"PRAGMA data_version", "PRAGMA schema_version"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto statement = prepare(pragmas[i]);
    auto row = statement ? statement->step() : SqlResult<bool>(false);
    if (!row || !*row) {
      // Unknown state: nothing is remembered until it can be read again.
      handle_->counts.clear();
      handle_->counts_state = {-1, -1, -1};
      return std::nullopt;
    }
    state[i] = statement->column_int(0);
  }
  if (state != handle_->counts_state) {
    handle_->counts.clear();
    handle_->counts_state = state;
    return std::nullopt;
  }
  const auto found = handle_->counts.find(std::string(key));
  if (found == handle_->counts.end()) return std::nullopt;
  return found->second;
}

// A commit by another connection between the check and the count is not noticed here, but it
// changes data_version, so the next remembered_count drops the entry. Before any successful check
// the saved total is -1 and nothing is stored.
void Connection::remember_count(std::string_view key, std::int64_t count) {
  // Only in the state remembered_count just checked: a write since then has moved total_changes on.
  if (!handle_ || !handle_->cache_statements || handle_->counts_state[2] != sqlite3_total_changes64(db_)) return;
  handle_->counts.insert_or_assign(std::string(key), count);
}

// Clearing the return function and db_ leaves nothing for the destructor to give back or close.
std::unique_ptr<ConnectionHandle> Connection::take_handle() {
  give_back_ = nullptr;
  db_ = nullptr;
  return std::move(handle_);
}

// With a return function the handle moves out and the reset below finds nothing; otherwise the
// reset destroys the handle, which closes the database.
void Connection::close() {
  if (handle_ && give_back_) {
    give_back_(std::move(handle_));
  }
  handle_.reset();
  give_back_ = nullptr;
  db_ = nullptr;
}

// The message belongs to the latest call on the handle, so ask for it before making another one.
SqliteError Connection::error(int code) const {
  return SqliteError{code, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code)};
}

// sqlite3_exec needs a terminated string, which a view does not promise, hence the copy. The
// message it allocates must be freed with sqlite3_free after being copied.
SqlStatus Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SqliteError error{rc, message != nullptr ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return fail(std::move(error));
  }
  return {};
}

// A free kept statement is lent out; an unknown text gets a new slot while there is room. When the
// text is already lent or the cache is full, the statement has no slot and is finalised on
// release. Nothing is evicted.
SqlResult<Statement> Connection::prepare(std::string_view sql) {
  CachedStatement* slot = nullptr;
  if (handle_ && handle_->cache_statements) {
    auto found = handle_->statements.find(std::string(sql));
    if (found != handle_->statements.end()) {
      // The same text used twice at once (a statement still open while another is prepared) gets its own copy.
      if (!found->second.in_use) {
        found->second.in_use = true;
        return Statement(db_, found->second.stmt, &found->second);
      }
    } else if (handle_->statements.size() < kMaxCachedStatements) {
      // The pointer survives later insertions, since an unordered_map does not move its elements
      // when it rehashes.
      slot = &handle_->statements.emplace(std::string(sql), CachedStatement{}).first->second;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    // An entry left behind would have a null statement and in_use false, and the next prepare of
    // this text would lend it out.
    if (slot != nullptr) handle_->statements.erase(std::string(sql));
    return fail(error(rc));
  }
  if (slot != nullptr) {
    slot->stmt = stmt;
    slot->in_use = true;
  }
  return Statement(db_, stmt, slot);
}

SqlStatus Connection::set_busy_timeout(int milliseconds) {
  const int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) return fail(error(rc));
  return {};
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Statement::Statement(Statement&& other) noexcept
    : bind_error_(std::move(other.bind_error_)),
      bind_failed_(other.bind_failed_),
      db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cached_(std::exchange(other.cached_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    bind_error_ = std::move(other.bind_error_);
    bind_failed_ = other.bind_failed_;
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    cached_ = std::exchange(other.cached_, nullptr);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (cached_ != nullptr) {
    // Reset at once: a statement left mid-way would keep a read snapshot open on the pooled connection.
    sqlite3_reset(stmt_);
    // A reset alone keeps the bound values, so the next user of this text would inherit them for
    // any parameter it left unbound.
    sqlite3_clear_bindings(stmt_);
    cached_->in_use = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cached_ = nullptr;
}

// Only the first failure is kept, which lets bind calls be chained without checks. Binding ?3 on a
// statement with two parameters is recorded here, and step() then reports it without running the
// statement.
void Statement::note_bind(int rc) {
  if (rc != SQLITE_OK && !bind_failed_) {
    bind_failed_ = true;
    bind_error_ = SqliteError{rc, sqlite3_errmsg(db_)};
  }
}

// SQLITE_TRANSIENT makes SQLite copy the text at once. A view whose data pointer is null binds SQL
// NULL, not an empty string.
Statement& Statement::bind(int index, std::string_view value) {
  note_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

SqlResult<bool> Statement::step() {
  if (bind_failed_) return fail(bind_error_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(SqliteError{rc, sqlite3_errmsg(db_)});
}

SqlStatus Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

// The result of sqlite3_reset is dropped because it repeats the error the last step already
// returned. Bindings are cleared too, so every parameter has to be bound again before the next
// run.
SqlStatus Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_failed_ = false;
  return {};
}

// The text is fetched before its size, since fetching may convert the value and change the byte
// count. Using the size keeps embedded zero bytes. NULL reads as an empty string;
// column_optional_text tells the two apart.
std::string Statement::column_text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::string_view Statement::column_view(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  if (text == nullptr) return {};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::optional<std::string> Statement::column_optional_text(int index) const {
  // The type is read first because it is no longer reliable once a text conversion has taken
  // place.
  if (column_is_null(index)) return std::nullopt;
  return column_text(index);
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }
double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }
bool Statement::column_is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

// BEGIN IMMEDIATE takes the write lock now, so a busy database shows up here and not at the first
// write. SQLite rejects BEGIN inside an open transaction, so these do not nest.
SqlResult<Transaction> Transaction::begin(Connection& connection, bool immediate) {
  if (auto started = connection.exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN"); !started) {
    return fail(started.error());
  }
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

// A destructor cannot report a failure, and ROLLBACK also fails harmlessly when SQLite has already
// ended the transaction itself.
Transaction::~Transaction() {
  if (connection_ != nullptr) (void)connection_->exec("ROLLBACK");
}

// A failed COMMIT keeps the connection pointer, so the caller can try again and the destructor
// still rolls back. After a success, another call does nothing and succeeds.
SqlStatus Transaction::commit() {
  if (connection_ == nullptr) return {};
  auto done = connection_->exec("COMMIT");
  if (done) connection_ = nullptr;
  return done;
}

}  // namespace merx::store
