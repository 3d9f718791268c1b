/*
 * Wraps one SQLite connection and turns its error codes into DatabaseError. Each call goes through
 * prepared(), which finds or compiles the statement and binds the values, then step() until no row
 * is left, then finish(), which readies the cached statement for its next use. Statements live in
 * the cache until the destructor.
 */
#include "database.h"

namespace halcyr {

std::string Row::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  // Asked for after the text, because fetching the text may convert the value and change its
  // length.
  const int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
           : std::string();
}

std::int64_t Row::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Row::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite can hand back a handle even when opening fails, and the destructor does not run for a
    // constructor that throws, so it is closed here, after its message is copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open the database " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec_fixed("PRAGMA foreign_keys = ON");
  // An in-memory database cannot use write-ahead logging.
  if (path != ":memory:") exec_fixed("PRAGMA journal_mode = WAL");
}

Database::~Database() {
  // Statements go first: sqlite3_close refuses to close a connection that still has some.
  for (auto& [_, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Database::exec_fixed(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DatabaseError(std::string("database statement failed (") + sql + "): " + msg);
  }
}

// The same SQL text yields the same statement object, so a row callback must not run the text it
// is being called from: that would reset and rebind the outer loop's statement.
sqlite3_stmt* Database::prepared(std::string_view sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* stmt = nullptr;
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    stmt = it->second;
  } else {
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
      throw DatabaseError("cannot prepare statement: " + std::string(sqlite3_errmsg(db_)) + " in " +
                          std::string(sql));
    }
    cache_.emplace(std::string(sql), stmt);
  }
  if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(args.size())) {
    throw DatabaseError("wrong number of values for statement: " + std::string(sql));
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(args[i])) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&args[i])) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else {
      const auto& s = std::get<std::string>(args[i]);
      // SQLITE_TRANSIENT makes SQLite copy the text, so the arguments need not outlive this call.
      rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
      sqlite3_reset(stmt);
      throw DatabaseError("cannot bind a value: " + std::string(sqlite3_errmsg(db_)));
    }
  }
  return stmt;
}

bool Database::step(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError("database step failed: " + std::string(sqlite3_errmsg(db_)));
}

void Database::finish(sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  // A reset keeps the bound values, so they are released separately.
  sqlite3_clear_bindings(stmt);
}

void Database::run(std::string_view sql, const std::vector<SqlValue>& args) {
  query(sql, args, [](const Row&) {});
}

std::optional<std::string> Database::text_value(std::string_view sql,
                                                const std::vector<SqlValue>& args) {
  std::optional<std::string> out;
  query(sql, args, [&](const Row& row) {
    // Keeps the first non-null value; no row and only NULLs both give nullopt.
    if (!out && !row.is_null(0)) out = row.text(0);
  });
  return out;
}

// Counts the rows of the latest insert, update or delete on this connection, so read it straight
// after that statement.
std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

}  // namespace halcyr
