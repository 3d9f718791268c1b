/*
 * Serves a fixed table of integrations and the simulated secret handling around it. A caller looks
 * an entry up by name, passes it with the secret to check_secret, and keeps what mask_secret
 * returns. For the two code hosts, repo_candidates supplies canned repositories by the same names
 * the table uses.
 */
#include "integrations.h"

namespace halcyr {

namespace {

// Built on the first call and kept for the life of the program, so pointers to its entries stay
// valid. Each required setting is listed among that entry's settings too. An entry marked as code
// host needs its own branch in repo_candidates, or its list comes back empty.
const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> entries = {
      {"GitHub",
       "owner/repo · read + PR",
       "git",
       "#8B949E",
       "API token",
       {"apiBaseUrl", "owner", "repo"},
       {},
       true},
      {"GitLab",
       "group/repo · read + MR",
       "branch",
       "#FC6D26",
       "API token",
       {"writeBranchPrefix"},
       {},
       true},
      {"Jira",
       "project key · issues + epics",
       "flag",
       "#2684FF",
       "API token",
       {"baseUrl", "email"},
       {"baseUrl", "email"},
       false},
      {"Confluence",
       "space · docs sync",
       "doc",
       "#1868DB",
       "connection",
       {"baseUrl", "email", "writeSpacePrefix"},
       {"baseUrl", "email"},
       false},
      {"lumvec", "vector store · embeddings", "vector", "#3ED3C9", "", {}, {}, false},
      {"Postgres", "control + data plane", "db", "#336791", "connection string", {}, {}, false},
      {"canonry", "canonical spec store", "spec", "#7C8CF8", "connection string", {}, {}, false},
      {"Slack", "channel · alerts + threads", "web", "#4A154B", "connection", {}, {}, false},
      {"Sentry",
       "project · error feed",
       "neuron",
       "#7F5BD5",
       "connection",
       {"org", "baseUrl"},
       {"org"},
       false},
  };
  return entries;
}

}  // namespace

// Matches the exact name, case included; null means the catalogue has no such integration.
const CatalogueEntry* catalogue_entry(const std::string& name) {
  for (const auto& e : catalogue()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::string mask_secret(const std::string& secret) {
  // At 16 characters or more at least half stays hidden: "abcdefghijklmnop" becomes "abcd…mnop".
  if (secret.size() >= 16) return secret.substr(0, 4) + "…" + secret.substr(secret.size() - 4);
  if (secret.size() >= 8) return "…" + secret.substr(secret.size() - 2);
  return "…";
}

std::string check_secret(const CatalogueEntry& entry, const std::string& secret) {
  // An integration that asks for no secret accepts whatever is passed, even an empty string, so
  // this test must come before the length check.
  if (entry.field.empty()) return "";
  if (secret.size() < 8 || secret.find("invalid") != std::string::npos) {
    return "The " + entry.field + " was refused by " + entry.name + ".";
  }
  return "";
}

// Pairs of full path and short name. Short names can repeat: "chain/shared/indexer.git" drops its
// suffix and gives "indexer", just like "chain/indexer".
std::vector<std::pair<std::string, std::string>> repo_candidates(const std::string& integration) {
  if (integration == "GitLab") {
    return {{"chain/indexer", "indexer"},
            {"chain/indexer-ui", "indexer-ui"},
            {"chain/shared/indexer.git", "indexer"},
            {"chain/tools/deploy", "deploy"},
            {"platform/infra/terraform", "terraform"},
            {"sandbox", "sandbox"}};
  }
  if (integration == "GitHub") {
    return {{"halcyr/core", "core"}, {"halcyr/router", "router"}, {"halcyr/docs", "docs"}};
  }
  return {};
}

}  // namespace halcyr
