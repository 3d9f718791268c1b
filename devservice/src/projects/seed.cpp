/*
 * Builds the demo projects by hand: core with products, epics and worktrees, an indexer with a
 * failed and an unconfigured integration, and two sparse projects. Values are filled in by
 * position, so a change to the field order of the store's structs must be carried through here.
 * The secrets are written in masked form already, and nothing here passes through the store's
 * checks. ProjectStore calls demo_projects the first time it meets a workspace.
 */
#include "seed.h"

namespace halcyr {

namespace {

// Fills in what a working integration has in common: status "connected", no error reason and an
// empty config.
Integration connected(std::string name, std::string detail, std::string icon, std::string color,
                      std::string field, std::string masked) {
  return {std::move(name),
          std::move(detail),
          std::move(icon),
          std::move(color),
          "connected",
          std::move(field),
          std::move(masked),
          "",
          {}};
}

// The braces evaluate their items left to right, so the path is built from branch before branch is
// moved away. Swapping the two would build the path from a moved-from string.
Worktree live(std::string branch) { return {"/srv/worktrees/" + branch, std::move(branch), false}; }

}  // namespace

std::vector<Project> demo_projects() {
  // The last three lists start empty and are filled by name below, which keeps the long
  // initializers readable.
  Project core{
      "halcyr-core",
      "Halcyr Core",
      "product",
      "core",
      {"api", "router"},
      {connected("GitHub", "halcyr/core · read + PR", "git", "#8B949E", "API token", "ghp_…4f2a"),
       connected("Postgres", "control + data plane", "db", "#336791", "connection string",
                 "postgres://…/halcyr"),
       connected("canonry", "canonical spec store", "spec", "#7C8CF8", "connection string",
                 "canonry://…/specs")},
      {},
      {},
      {}};
  // The capability ids here are what the epics below refer to, and they must stay unique across
  // all products of the project.
  core.products = {
      {"routing",
       "Routing",
       "in-flight",
       "Picks the model, agent or tool for each step",
       "platform team",
       {{"model-choice", "Model choice", "active"}, {"spend-caps", "Spend caps", "defined"}}},
      {"console",
       "Operator console",
       "defined",
       "",
       "ops guild",
       {{"approvals", "Approvals", "proposed"}}},
      {"billing", "Billing", "proposed", "", "", {}},
  };
  // Covers all six lifecycle values. project_json reports 7 epics with 2 in flight, route-scoring
  // and health-probes; fallback-chains is "closing" and its worktree is merged, so it does not
  // count. "old-scoring" matches no capability above on purpose of the demo, and must stay
  // unmatched.
  core.epics = {
      {"route-scoring", "Route scoring", "in-flight", "router", "model-choice", 60,
       live("feature/route-scoring")},
      {"fallback-chains", "Fallback chains", "closing", "router", "model-choice", 90,
       Worktree{"/srv/worktrees/feature/fallback-chains", "feature/fallback-chains", true}},
      {"budget-alerts", "Budget alerts", "defined", "api", "spend-caps", 20, std::nullopt},
      {"gate-review", "Gated step review", "proposed", "api", "approvals", 0, std::nullopt},
      {"legacy-scorer", "Retire the legacy scorer", "closed", "router", "old-scoring", 100,
       std::nullopt},
      {"rate-limits", "Rate limits", "parked", "api", "", 10, std::nullopt},
      {"health-probes", "Health probes", "in-flight", std::nullopt, "", 45,
       live("feature/health-probes")},
  };

  // Jira shows the failed state, with an error reason and its config but no masked secret; lumvec
  // shows the unconfigured one. integration_json leaves their empty fields out of the reply.
  Project indexer{"chain-indexer",
                  "Chain Indexer",
                  "product",
                  "",
                  {"ingest"},
                  {connected("GitLab", "chain/indexer · read + MR", "branch", "#FC6D26",
                             "API token", "glpat-…9c1d"),
                   {"Jira",
                    "CHAIN · issues + epics",
                    "flag",
                    "#2684FF",
                    "error",
                    "API token",
                    "",
                    "The token was refused by the issue tracker.",
                    {{"baseUrl", "https://chain.example.net"}}},
                   {"lumvec",
                    "vector store · embeddings",
                    "vector",
                    "#3ED3C9",
                    "not_configured",
                    "",
                    "",
                    "",
                    {}}},
                  {},
                  {},
                  {}};
  // Uses the same path and short name as the first GitLab row of repo_candidates.
  indexer.repos = {{"indexer", "chain/indexer", "primary", "main"}};
  indexer.epics = {
      {"block-backfill", "Block backfill", "in-flight", "ingest", "", 35,
       live("feature/block-backfill")},
      {"reorg-handling", "Reorg handling", "proposed", "ingest", "", 0, std::nullopt},
  };

  Project docs{
      "docs-site",
      "Docs Site",
      "internal",
      "docs",
      {},
      {connected("Confluence", "DOCS · docs sync", "doc", "#1868DB", "connection", "conf-…77ab")},
      {},
      {},
      {}};
  Project ops{"ops-runbooks", "Ops Runbooks", "ops", "", {}, {}, {}, {}, {}};
  // Returned by value, so each workspace gets its own copy and edits in one do not show in
  // another.
  return {core, indexer, docs, ops};
}

}  // namespace halcyr
