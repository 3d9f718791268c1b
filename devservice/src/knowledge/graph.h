#pragma once
// The knowledge vault of one agent (its notes, their links and folders) and the
// atlas of every agent (linked by the knowledge domains they share), built
// deterministically from the seeded agents.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace halcyr {

// The vault of the agent, or nullopt when there is no such agent.
std::optional<nlohmann::json> knowledge_graph(const std::string& agent_id);

// Every agent with its domains and file count, and one edge per pair of agents
// sharing at least one domain.
nlohmann::json agent_atlas();

}  // namespace halcyr
