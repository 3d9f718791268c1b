#pragma once
// The schema, as numbered migrations applied in order. A database remembers
// the highest version applied in `schema_version`.
#include <string>
#include <vector>

#include "database.h"

namespace halcyr {

struct Migration {
  int version;
  std::vector<std::string> statements;
};

const std::vector<Migration>& migrations();
// Applies every migration newer than the database's version; returns the version reached.
// Refuses a database written by a newer build.
int migrate(Database& db, const std::vector<Migration>& steps = migrations());

}  // namespace halcyr
