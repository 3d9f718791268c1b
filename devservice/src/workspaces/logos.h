#pragma once
// Workspace photos: small images kept with the workspace.
#include <optional>
#include <string>

#include "../clock.h"
#include "../store/database.h"

namespace halcyr {

inline constexpr unsigned kLogoMaxSide = 256;
inline constexpr std::size_t kLogoMaxBytes = 256 * 1024;

struct Logo {
  std::string mime;
  std::string bytes;
};

class Logos {
 public:
  explicit Logos(Database& db) : db_(db) {}
  std::optional<Logo> get(const std::string& workspace_id);
  void put(const std::string& workspace_id, const Logo& logo, TimeMs now);
  void remove(const std::string& workspace_id);

 private:
  Database& db_;
};

// Why an uploaded image cannot be a workspace photo, or nullopt when it can.
std::optional<std::string> logo_problem(const std::string& mime, const std::string& bytes);

}  // namespace halcyr
