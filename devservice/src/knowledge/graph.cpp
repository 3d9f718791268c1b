/*
 * Builds the JSON for an agent's note graph and for the atlas of all agents, from the seeded agent
 * list. knowledge_graph() picks an empty, large or small vault; notes are generated first, then
 * linked, then counted and written out by vault_json(). The generator is shared along the way, so
 * adding, removing or moving a single draw changes the notes and links that come after it.
 * agent_atlas() draws nothing at random and joins agents that share a domain.
 */
#include "graph.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "seeded_agents.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// A small deterministic generator so every start of the service draws the same vault.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next(std::uint32_t bound) {
    // Unsigned arithmetic wraps at 32 bits, which is the modulus this generator relies on.
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat in short cycles, so the lowest 8 are dropped. The
    // result runs from 0 to bound - 1, and bound must not be zero.
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_;
};

// The id is what links refer to; refs holds ids of other agents, not of notes.
struct Note {
  std::string id, title, folder, path, excerpt;
  std::vector<std::string> refs;
  bool hub = false;
};

struct Vault {
  std::vector<Note> notes;
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::pair<std::string, std::string>> folders;  // key, label, in answer order
};

const char* const kTopics[] = {"boundaries",   "contracts", "versioning", "pagination",  "retries",
                               "idempotency",  "caching",   "ownership",  "migrations",  "fan-out",
                               "backpressure", "schemas",   "timeouts",   "consistency", "tracing",
                               "tie-breaks",   "rollouts",  "budgets",    "queues",      "naming"};

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// 3 gives "03" and 12 gives "12"; from 100 on the number is simply longer.
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Adds `count` notes in `folder` (its path segment `sub` below the agent, e.g.
// "knowledge/api-design"), the first of them a hub.
void add_folder_notes(Vault& v, Lcg& rng, const std::string& agent, const std::string& folder,
                      const std::string& sub, int count, const std::vector<std::string>& agents) {
  for (int i = 0; i < count; ++i) {
    // A note takes its draws in a fixed order: topic, excerpt, then reference. With no agents
    // given the reference draws are skipped, leaving two draws a note.
    const std::string topic = kTopics[rng.next(std::size(kTopics))];
    // Uses the last part of the path: "knowledge/grpc" with topic "retries" and i = 2 gives
    // "grpc-retries-03". Without a slash, rfind() returns npos, and adding 1 wraps to 0, so the
    // whole text is kept. The number keeps ids apart within one call.
    const std::string slug = (sub.empty() ? folder : sub.substr(sub.rfind('/') + 1)) + "-" + topic +
                             "-" + two_digits(i + 1);
    Note n;
    n.id = slug;
    n.folder = folder;
    n.title =
        capitalised(topic) + " in " + (sub.empty() ? folder : sub) + " " + std::to_string(i + 1);
    n.path = "agents/" + agent + "/" + (sub.empty() ? "" : sub + "/") + slug + ".md";
    n.hub = i == 0;
    // About one note in five keeps an empty excerpt.
    if (rng.next(5) != 0) {
      n.excerpt = "How " + topic + " are settled for " + (sub.empty() ? folder : sub) +
                  ": the rule, the reason and the cases that broke it.";
    }
    // The empty check comes first because a bound of zero would divide by zero.
    if (!agents.empty() && rng.next(3) == 0) n.refs.push_back(agents[rng.next(agents.size())]);
    v.notes.push_back(std::move(n));
  }
}

void link_notes(Vault& v, Lcg& rng) {
  std::set<std::pair<std::string, std::string>> seen;
  auto add = [&](const std::string& a, const std::string& b) {
    // Drops links from a note to itself, which come up when a hub looks for its hub or a random
    // pick hits the same note.
    if (a == b) return;
    // The key is sorted, so a-b and b-a count as the same link, while the stored link keeps the
    // direction it was first given.
    auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    if (seen.insert(key).second) v.links.emplace_back(a, b);
  };
  std::map<std::string, std::string> hub_of;
  for (const auto& n : v.notes) {
    // Keyed by folder and directory, not folder alone, so each directory under "knowledge" has its
    // own hub.
    if (n.hub) hub_of.emplace(n.folder + "|" + n.path.substr(0, n.path.rfind('/')), n.id);
  }
  for (std::size_t i = 0; i < v.notes.size(); ++i) {
    const Note& n = v.notes[i];
    auto hub = hub_of.find(n.folder + "|" + n.path.substr(0, n.path.rfind('/')));
    if (hub != hub_of.end()) add(n.id, hub->second);
    // Asks for zero to two further links. Repeats and self-links are discarded by add(), so fewer
    // may result.
    const int extra = static_cast<int>(rng.next(3));
    for (int k = 0; k < extra; ++k) add(n.id, v.notes[rng.next(v.notes.size())].id);
  }
  // The hubs know each other.
  std::vector<std::string> hubs;
  for (const auto& [_, id] : hub_of) hubs.push_back(id);
  // Steps by two, joining hubs in pairs in key order: 0 with 1, 2 with 3. With an odd number the
  // last one gets no such link.
  for (std::size_t i = 1; i < hubs.size(); i += 2) add(hubs[i - 1], hubs[i]);
}

Vault large_vault(const SeededAgent& agent) {
  Vault v;
  Lcg rng(0x5eed);
  std::vector<std::string> others;
  for (const auto& a : seeded_agents()) {
    // The agent itself is left out, so its notes refer only to others.
    if (a.id != agent.id) others.push_back(a.id);
  }
  // The answer's folder order is not the display order: the client sorts.
  const std::vector<std::tuple<std::string, std::string, std::vector<std::pair<std::string, int>>>>
      plan = {
          {"sessions", "Sessions", {{"sessions", 24}}},
          {"knowledge",
           "Knowledge",
           {{"knowledge/api-design", 24},
            {"knowledge/architecture", 26},
            {"knowledge/data-modeling", 14},
            {"knowledge/grpc", 8},
            {"knowledge", 8}}},
          {"root", "Root", {{"", 4}}},
          {"archive", "Archive", {{"archive", 6}}},
          {"codices", "Codices", {{"codices", 10}}},
          {"synthesis", "Synthesis", {{"synthesis", 14}}},
          {"research", "Research", {{"research", 20}}},
          {"inbox", "Inbox", {{"inbox", 12}}},
          {"incidents", "Incidents", {{"incidents", 10}}},
          {"books", "Books", {{"books", 8}}},
          {"training", "Training", {{"training", 8}}},
          {"users", "Users", {{"users", 4}}},
      };
  // Notes are made in plan order from one generator, so reordering the plan changes their content
  // too.
  for (const auto& [key, label, subs] : plan) {
    v.folders.emplace_back(key, label);
    for (const auto& [sub, count] : subs)
      add_folder_notes(v, rng, agent.id, key, sub, count, others);
  }
  // Titles and excerpts are the agent's own words: they may look like markup.
  v.notes[1].title = "<b>Bold</b> claims & <i>markup</i> in titles";
  // Index 1 exists because the first plan entry makes 24 notes. Only the title and excerpt are
  // replaced; the id stays, so links still match.
  v.notes[1].excerpt = "<img src=x onerror=alert(1)> is text here, never a tag.";
  // Comes after all notes are made, since random links pick from the complete list.
  link_notes(v, rng);
  return v;
}

Vault small_vault(const SeededAgent& agent) {
  Vault v;
  // Seeded from the agent's id, so agents with the same domains do not simply share one sequence.
  Lcg rng(static_cast<std::uint32_t>(std::hash<std::string>{}(agent.id)));
  v.folders.emplace_back("knowledge", "Knowledge");
  for (const auto& d : agent.domains) {
    // At most six notes a domain: 40 files give 6, 3 files give 3. The empty list means these
    // notes carry no references.
    add_folder_notes(v, rng, agent.id, "knowledge", "knowledge/" + d.name, std::min(d.files, 6),
                     {});
  }
  if (agent.id == kDanglingLinkAgent && !v.notes.empty()) {
    // A link whose far end was deleted from disk.
    v.links.emplace_back(v.notes.front().id, "testing-deleted-note");
  }
  link_notes(v, rng);
  return v;
}

json vault_json(const Vault& v) {
  std::map<std::string, int> degree;
  // A link counts for both its ends. An end with no note, like the deleted one, is counted here
  // but not written out; its link still appears in the list and the total.
  for (const auto& [a, b] : v.links) {
    degree[a] += 1;
    degree[b] += 1;
  }
  std::map<std::string, int> per_folder;
  json notes = json::array();
  for (const auto& n : v.notes) {
    per_folder[n.folder] += 1;
    notes.push_back({{"id", n.id},
                     {"title", n.title},
                     {"folder", n.folder},
                     {"path", n.path},
                     {"excerpt", n.excerpt},
                     {"refs", n.refs},
                     {"hub", n.hub},
                     {"links", degree[n.id]}});
  }
  json links = json::array();
  for (const auto& [a, b] : v.links) links.push_back(json::array({a, b}));
  json folders = json::array();
  for (const auto& [key, label] : v.folders) {
    // Folders without notes are left out of the answer.
    if (per_folder[key] > 0)
      folders.push_back({{"key", key}, {"label", label}, {"count", per_folder[key]}});
  }
  return {{"notes", notes},
          {"links", links},
          {"folders", folders},
          {"stats", {{"notes", v.notes.size()}, {"links", v.links.size()}}}};
}

}  // namespace

// An unknown agent gives nullopt, which callers can tell from a known agent with an empty vault,
// whose lists are empty and totals zero. The vault is built anew on each call.
std::optional<json> knowledge_graph(const std::string& agent_id) {
  const SeededAgent* agent = find_seeded_agent(agent_id);
  if (!agent) return std::nullopt;
  if (agent->id == kEmptyVaultAgent) return vault_json(Vault{});
  if (agent->id == kLargeVaultAgent) return vault_json(large_vault(*agent));
  return vault_json(small_vault(*agent));
}

json agent_atlas() {
  const auto& agents = seeded_agents();
  json nodes = json::array();
  for (const auto& a : agents) {
    json domains = json::array();
    int files = 0;
    for (const auto& d : a.domains) {
      domains.push_back(d.name);
      files += d.files;
    }
    json node = {{"id", a.id}, {"scope", a.scope}, {"domains", domains}, {"files", files}};
    // An empty model or version is sent as null rather than as an empty string.
    node["model"] = a.model.empty() ? json(nullptr) : json(a.model);
    node["version"] = a.version.empty() ? json(nullptr) : json(a.version);
    nodes.push_back(std::move(node));
  }
  json edges = json::array();
  for (std::size_t i = 0; i < agents.size(); ++i) {
    // Starting at i + 1 visits a pair once and skips comparing an agent with itself: three agents
    // give 0-1, 0-2 and 1-2.
    for (std::size_t j = i + 1; j < agents.size(); ++j) {
      json shared = json::array();
      for (const auto& d : agents[i].domains) {
        for (const auto& e : agents[j].domains) {
          if (d.name == e.name) shared.push_back(d.name);
        }
      }
      // Agents with no domain in common get no edge. The shared names follow the order of the
      // first agent's domains.
      if (!shared.empty())
        edges.push_back({{"a", agents[i].id}, {"b", agents[j].id}, {"shared", shared}});
    }
  }
  return {{"nodes", nodes},
          {"edges", edges},
          {"stats", {{"agents", nodes.size()}, {"links", edges.size()}}}};
}

}  // namespace halcyr
