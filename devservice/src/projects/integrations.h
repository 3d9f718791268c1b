#pragma once
// The integrations a project can add, their settings, and the simulated
// connection check. A secret is checked once on its way in and only its masked
// form is kept.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

namespace halcyr {

struct CatalogueEntry {
  std::string name;
  std::string detail;
  std::string icon;
  std::string color;
  std::string field;  // what the secret is called; empty when none is asked
  std::vector<std::string> settings;
  std::vector<std::string> required;
  bool code_host = false;
};

const CatalogueEntry* catalogue_entry(const std::string& name);

// The shown form of a secret: a short prefix and the last four characters, or
// less for short secrets; never enough to rebuild it.
std::string mask_secret(const std::string& secret);

// The verdict of the simulated check: empty when the secret is accepted. A
// secret is refused when it is shorter than 8 characters or contains "invalid".
std::string check_secret(const CatalogueEntry& entry, const std::string& secret);

// The repositories the code host's token can see (for code hosts only).
std::vector<std::pair<std::string, std::string>> repo_candidates(const std::string& integration);

}  // namespace halcyr
