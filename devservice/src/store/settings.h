#pragma once
// Small named values kept with the data (the token key, what was seeded).
#include <optional>
#include <string>

#include "database.h"

namespace halcyr {

std::optional<std::string> read_setting(Database& db, const std::string& key);
void write_setting(Database& db, const std::string& key, const std::string& value);

}  // namespace halcyr
