#pragma once
// A thin SQLite wrapper. Every statement is prepared once and bound with
// values; no SQL text is ever built from input.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halcyr {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

class Database {
 public:
  // ":memory:" for an in-memory database.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs a fixed statement for every result row; `on_row` may be empty.
  template <typename F>
  void query(std::string_view sql, const std::vector<SqlValue>& args, F&& on_row);
  void run(std::string_view sql, const std::vector<SqlValue>& args = {});
  std::optional<std::string> text_value(std::string_view sql, const std::vector<SqlValue>& args);
  std::int64_t changes() const;

  // Runs `work` inside a transaction, rolling back when it throws.
  template <typename F>
  void transaction(F&& work);

 private:
  sqlite3_stmt* prepared(std::string_view sql, const std::vector<SqlValue>& args);
  void finish(sqlite3_stmt* stmt);
  bool step(sqlite3_stmt* stmt);
  void exec_fixed(const char* sql);

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
  int transaction_depth_ = 0;
};

template <typename F>
void Database::query(std::string_view sql, const std::vector<SqlValue>& args, F&& on_row) {
  sqlite3_stmt* stmt = prepared(sql, args);
  try {
    while (step(stmt)) on_row(Row(stmt));
  } catch (...) {
    finish(stmt);
    throw;
  }
  finish(stmt);
}

template <typename F>
void Database::transaction(F&& work) {
  if (transaction_depth_ > 0) {
    work();
    return;
  }
  exec_fixed("BEGIN IMMEDIATE");
  ++transaction_depth_;
  try {
    work();
  } catch (...) {
    --transaction_depth_;
    exec_fixed("ROLLBACK");
    throw;
  }
  --transaction_depth_;
  exec_fixed("COMMIT");
}

}  // namespace halcyr
