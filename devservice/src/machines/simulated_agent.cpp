/*
 * Produces the fixed declaration of a pretend Mac, in which only the host name and the directory
 * list vary. The observation time is left out here, since HostAgents::redeem adds it.
 */
#include "simulated_agent.h"

#include <cctype>

namespace halcyr {

std::string host_name_of(const std::string& display_name) {
  std::string out;
  bool dash = false;
  for (unsigned char c : display_name) {
    if (std::isalnum(c)) {
      // A run of separators becomes one dash, written only once another letter or digit follows,
      // so "Lab (2)" gives "lab-2" with no dash at the end. Apostrophes vanish without leaving
      // one.
      if (dash && !out.empty()) out += '-';
      dash = false;
      out += static_cast<char>(std::tolower(c));
    } else if (c != '\'') {
      dash = true;
    }
    if (out.size() >= 63) break;
  }
  return out.empty() ? "machine" : out;
}

Declaration simulated_declaration(const std::string& display_name, const SimulatedMachine& machine) {
  using json = nlohmann::json;
  // Without directories this stays an empty array, so the "roots" key is present either way.
  json roots = json::array();
  if (machine.declare_roots) {
    roots.push_back({{"root_id", "root-code"}, {"path", "/Users/dev/code"}, {"writable", true}, {"repo_hint", "halcyr-core"}});
    roots.push_back({{"root_id", "root-home"}, {"path", "/Users/dev"}, {"writable", false}});
  }
  json capabilities = {
      {"roots", roots},
      {"engines", json::array({{{"name", "halcyr-engine"}, {"version", "2.3.1"}}, {{"name", "shell-engine"}}})},
      {"host_facts",
       {{"hostname", host_name_of(display_name) + ".local"},
        {"os_version", "15.2"},
        {"arch", "arm64"},
        {"cpu_count", 10},
        {"free_disk_bytes", 536870912000LL},
        {"memory_bytes", 34359738368LL},
        {"rosetta", false}}},
  };
  return {"macOS 15.2 (arm64)", "0.9.4", capabilities};
}

}  // namespace halcyr
