/*
 * Builds the content a new workspace starts with: a small project written to disk and a long event
 * log held in memory. The log is made from an init event followed by numbered turns, each
 * generated from its number alone, so every run gives the same texts and ids; only the timestamps
 * and the model name come from outside. Two event shapes are mixed, so code that reads the log
 * meets both. Events go in through the session's own append, which numbers and serialises them.
 */
#include "seed.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "store.h"

namespace halcyr {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Parent folders are made on demand, so callers can pass nested paths in any order. Binary mode
// and a write by string length keep line ends and zero bytes exactly as given.
void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// The moduli in past_turn() are the lengths of these two arrays, 6 and 5: change them together, or
// an index runs past the end or an entry is left out.
const char* kTopics[] = {"the greeting module", "the test suite", "the build script",
                         "the README",          "error handling", "the release notes"};
const char* kFiles[] = {"src/greeting.ts", "src/greeting.test.ts", "package.json", "README.md",
                        "docs/notes.md"};

// One past turn, as the engine reported it; `n` varies the words and the dialect.
std::vector<json> past_turn(int n, const std::string& model) {
  // A topic and file pair comes back after 30 turns. As 6 is a multiple of 3, the topic also fixes
  // the event shape: entries 2 and 5 appear only in the item form below.
  const std::string topic = kTopics[n % 6];
  const std::string file = kFiles[n % 5];
  const std::string tool_id = "toolu_seed_" + std::to_string(n);
  std::vector<json> out;
  // Every third turn uses the item form, seven events instead of five. For n = 5 the topic is "the
  // release notes", the file is src/greeting.ts and the command reports 25 lines.
  if (n % 3 == 2) {
    const std::string item = "item_seed_" + std::to_string(n);
    out.push_back({{"type", "turn_started"}});
    out.push_back({{"type", "item_completed"},
                   {"item_id", item + "_u"},
                   {"item_type", "userMessage"},
                   {"item", {{"type", "userMessage"}, {"text", "Check " + topic + " again."}}}});
    // The start and the completion of the command share the "_c" id, which is what ties the two
    // events together.
    out.push_back({{"type", "item_started"},
                   {"item_id", item + "_c"},
                   {"item_type", "commandExecution"},
                   {"item", {{"type", "commandExecution"}, {"command", "cat " + file}, {"cwd", "."}}}});
    out.push_back({{"type", "item_completed"},
                   {"item_id", item + "_c"},
                   {"item_type", "commandExecution"},
                   {"item",
                    {{"type", "commandExecution"},
                     {"command", "cat " + file},
                     {"cwd", "."},
                     {"exitCode", 0},
                     {"status", "completed"},
                     {"aggregatedOutput", "(" + file + ", " + std::to_string(20 + n % 40) + " lines)"}}}});
    // Both deltas carry the same "_a" id, so the reply is whole only once their texts are joined
    // in order.
    out.push_back({{"type", "assistant_delta"}, {"item_id", item + "_a"}, {"text", "Checked " + topic + ": "}});
    out.push_back({{"type", "assistant_delta"}, {"item_id", item + "_a"}, {"text", "nothing to change in " + file + "."}});
    out.push_back({{"type", "turn_completed"}});
    return out;
  }
  out.push_back({{"type", "user"},
                 {"message", {{"role", "user"}, {"content", json::array({{{"type", "text"}, {"text", "Look at " + topic + " (turn " + std::to_string(n) + ")."}}})}}}});
  // The tool_use id must equal the tool_use_id of the next event, or the result has no call to
  // belong to. The token counts vary with n but add up to less than 60,400, well inside the
  // 200,000 window reported at the end of the turn.
  out.push_back({{"type", "assistant"},
                 {"message",
                  {{"role", "assistant"},
                   {"content", json::array({{{"type", "text"}, {"text", "Reading " + file + " first."}},
                                            {{"type", "tool_use"}, {"id", tool_id}, {"name", "Read"}, {"input", {{"file_path", file}}}}})},
                   {"usage", {{"input_tokens", 1200 + n % 900}, {"cache_read_input_tokens", 18000 + (n * 37) % 40000}, {"cache_creation_input_tokens", 300}}}}}});
  out.push_back({{"type", "user"},
                 {"message",
                  {{"role", "user"},
                   {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", tool_id}, {"content", "(" + file + " read: " + std::to_string(30 + n % 50) + " lines)"}, {"is_error", false}}})}}}});
  out.push_back({{"type", "assistant"},
                 {"message",
                  {{"role", "assistant"},
                   {"content", json::array({{{"type", "text"}, {"text", "In " + file + ", " + topic + " looks consistent; turn " + std::to_string(n) + " needs no edit."}}})}}}});
  out.push_back({{"type", "result"}, {"subtype", "success"}, {"modelUsage", {{model, {{"contextWindow", 200000}}}}}});
  return out;
}

}  // namespace

void write_seed_files(const fs::path& folder) {
  write_file(folder / "README.md",
             "# Greeter\n\nA small example project for work sessions.\n\n"
             "- `src/greeting.ts` builds the greeting.\n- `npm test` runs the tests.\n");
  write_file(folder / "package.json",
             "{\n  \"name\": \"greeter\",\n  \"version\": \"0.1.0\",\n  \"scripts\": { \"test\": \"node --test\" }\n}\n");
  write_file(folder / "src/greeting.ts",
             "export function greeting(name: string): string {\n  return `Hello, ${name}!`;\n}\n");
  write_file(folder / "src/greeting.test.ts",
             "import { greeting } from './greeting';\n\nif (greeting('Ada') !== 'Hello, Ada!') throw new Error('greeting');\n");
  write_file(folder / "docs/notes.md", "# Notes\n\nDecisions taken while working on the greeter.\n");
  write_file(folder / "assets/logo.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" "
             "height=\"16\" fill=\"#3a7\"/></svg>\n");
  // A few bytes of a PNG header: binary content for the file viewer.
  write_file(folder / "assets/pixel.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
}

// Whatever events the session held are dropped first, so the finished log has exactly
// kSeededEventCount entries.
void seed_history(WorkSession& session, TimeMs now) {
  session.events.clear();
  session.events.reserve(kSeededEventCount);
  // Spread over the last days, a couple of seconds apart.
  const TimeMs start = now - static_cast<TimeMs>(kSeededEventCount) * 2000;
  session.append({{"type", "system"}, {"subtype", "init"}, {"model", session.model}}, start);
  int n = 0;
  while (static_cast<int>(session.events.size()) < kSeededEventCount) {
    for (const auto& e : past_turn(n, session.model)) {
      // Caps the log in the middle of a turn if need be. With 15000 the fit is exact: one init
      // event, 882 rounds of three turns (17 events each) and the five events of turn 2646.
      if (static_cast<int>(session.events.size()) >= kSeededEventCount) break;
      // The size before the append is the index of the new event, so times rise in step with the
      // sequence. The last index, 14999, falls 2 seconds before `now`.
      session.append(e, start + static_cast<TimeMs>(session.events.size()) * 2000);
    }
    ++n;
  }
}

}  // namespace halcyr
