#pragma once
// The providers the service can route to, the shape rules of their API keys,
// and the masked form a stored key is shown in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct KnownProvider {
  std::string id;
  std::string name;
  std::string key_prefix;  // the start of every key the vendor issues
  std::string seat_plan;   // the plan a signed-in seat reports
};

const std::vector<KnownProvider>& known_providers();
const KnownProvider* find_provider(std::string_view id);

inline constexpr std::size_t kMinKeyLength = 20;
inline constexpr std::size_t kMaxKeyLength = 512;

// Why a key cannot be one of this provider's keys, or nullopt when its shape holds.
std::optional<std::string> key_shape_problem(const KnownProvider& provider, std::string_view key);
// The simulated vendor refuses keys carrying this marker (revoked at the vendor).
inline constexpr std::string_view kRevokedKeyMarker = "revoked";
// "sk-…wxyz": the prefix and the last four characters, never more.
std::string mask_key(const KnownProvider& provider, std::string_view key);

}  // namespace halcyr
