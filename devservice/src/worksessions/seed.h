#pragma once
// What a workspace starts with: the files of its seeded repository and the long
// engine history of its seeded session.
#include <filesystem>
#include <string>
#include <vector>

#include "../clock.h"

namespace halcyr {

struct WorkSession;

inline constexpr const char* kSeededSlug = "seeded-history";
inline constexpr int kSeededEventCount = 15000;

// Writes the first commit's files into an empty folder.
void write_seed_files(const std::filesystem::path& folder);
// Fills `session` with kSeededEventCount events in both engine dialects, the
// newest at `now`.
void seed_history(WorkSession& session, TimeMs now);

}  // namespace halcyr
