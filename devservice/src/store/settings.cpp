/*
 * Reads and writes single rows of the settings table by key; writing a key that already exists
 * replaces its value instead of failing.
 */
#include "settings.h"

namespace halcyr {

std::optional<std::string> read_setting(Database& db, const std::string& key) {
  return db.text_value("SELECT value FROM settings WHERE key = ?", {key});
}

void write_setting(Database& db, const std::string& key, const std::string& value) {
  db.run(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = "
      "excluded.value",
      {key, value});
}

}  // namespace halcyr
