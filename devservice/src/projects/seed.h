#pragma once
// The projects every workspace starts with: enough variety for every screen
// (products with and without capabilities, every lifecycle value, worktrees
// live and merged, an epic filed under a capability that no longer exists, and
// projects with no channel at all).
#include <vector>

#include "store.h"

namespace halcyr {

std::vector<Project> demo_projects();

}  // namespace halcyr
