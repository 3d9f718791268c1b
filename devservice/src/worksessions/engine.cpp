/*
 * Builds the complete event list of one turn in a single call. script_turn chooses a builder from
 * the text and the model, and the builder runs git or touches the worktree while it assembles the
 * list, putting the real output into JSON events. The delays therefore only pace the later
 * playback; the work is already done when the list is returned. Nothing is kept between calls:
 * ids, versions and meter values are derived from TurnContext, so the caller has to raise
 * turn_index from turn to turn or the ids repeat within a session.
 */
#include "engine.h"

#include <fstream>

#include "git.h"

namespace halcyr {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Counted in bytes; a longer file is cut here without a marker in the returned text.
constexpr std::size_t kReadLimit = 4000;

// Fills a buffer of the full limit and then shrinks it to what was really read, so a 120-byte file
// gives 120 bytes. A file that cannot be opened gives a readable message in place of its content,
// not an exception.
std::string read_head(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "(the file could not be read)";
  std::string out(kReadLimit, '\0');
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// Appends the request to notes/requests.md in the worktree: a real edit the changed
// list shows, and a note the close publishes.
std::string write_note(const fs::path& worktree, const std::string& text) {
  // The error is not looked at because a folder that could not be made shows up right after, when
  // the file in it fails to open.
  std::error_code ec;
  fs::create_directories(worktree / "notes", ec);
  // Append mode keeps the lines of earlier turns; binary mode keeps "\n" as a single byte on every
  // platform.
  std::ofstream out(worktree / kNotesFile, std::ios::app | std::ios::binary);
  if (!out) return std::string("could not write ") + kNotesFile;
  out << "- " << text.substr(0, 200) << "\n";
  return std::string("Appended a line to ") + kNotesFile;
}

// The tracker's goal (on the first turn) and plan, as the engine reports them.
void tracker_frames(std::vector<ScriptedEvent>& out, const TurnContext& c, const std::string& text) {
  // The goal is sent once per session, which is why its version is fixed at 1, while the plan is
  // sent again with a higher version on each turn that calls this.
  if (c.turn_index == 0) {
    out.push_back({{{"type", "session_tracker"}, {"section", "goal"}, {"version", 1}, {"snapshot", text.substr(0, 300)}}, 20});
  }
  // With turn_index 2 this is "3": the plan goes out as version 3 with step ids s3-1, s3-2 and
  // s3-3.
  const std::string n = std::to_string(c.turn_index + 1);
  out.push_back({{{"type", "session_tracker"},
                  {"section", "plan"},
                  {"version", c.turn_index + 1},
                  {"snapshot",
                   {{"steps", json::array({{{"id", "s" + n + "-1"}, {"title", "Read the README"}, {"status", "completed"}},
                                           {{"id", "s" + n + "-2"}, {"title", "Note the request"}, {"status", "completed"}},
                                           {{"id", "s" + n + "-3"}, {"title", "Report back"}, {"status", "completed"}}})}}}},
                 20});
}

// Makes token counts that grow with the session. With turn_index 2 and context_used 6000 it gives
// 900 + 80 = 980 input tokens and 20000 + 3000 = 23000 tokens read from the cache.
json usage(const TurnContext& c) {
  return {{"input_tokens", 900 + c.turn_index * 40},
          {"cache_read_input_tokens", 20000 + c.context_used / 2},
          {"cache_creation_input_tokens", 250}};
}

// The caller passes the used count because each kind of turn adds its own amount. The budget here
// and the contextWindow in the result events are both 200000 and need to change together.
void meters(std::vector<ScriptedEvent>& out, const TurnContext& c, std::int64_t used) {
  out.push_back({{{"type", "context_usage"}, {"used", used}, {"budget", 200000}}, 20});
  // The cap keeps both percentages below 100: the five-hour one reaches 99 at turn_index 29 (12 +
  // 87) and stays there, the seven-day one at turn_index 68.
  out.push_back({{{"type", "usage_limits"},
                  {"five_hour", {{"pct", std::min(99, 12 + c.turn_index * 3)}, {"resets_at", "2026-12-15T23:00:00Z"}}},
                  {"seven_day", {{"pct", std::min(99, 31 + c.turn_index)}, {"resets_at", "2026-12-20T00:00:00Z"}}}},
                 20});
}

// Plays three tool calls, status, read and edit, each as an assistant event holding a tool_use
// followed by a user event holding the tool_result with the same id. The answer, the tracker
// frames, the meters and the closing result come after them.
std::vector<ScriptedEvent> message_turn(const TurnContext& c, const std::string& text) {
  std::vector<ScriptedEvent> out;
  const std::string n = std::to_string(c.turn_index + 1);
  // The turn number in the id keeps calls of different turns apart, and the suffix keeps calls
  // within a turn apart.
  const std::string status_id = "toolu_" + n + "_status";
  const std::string read_id = "toolu_" + n + "_read";
  const std::string edit_id = "toolu_" + n + "_edit";
  if (c.turn_index == 0) out.push_back({{{"type", "system"}, {"subtype", "init"}, {"model", c.model}}, 30});
  // nlohmann::json reads a braced list of pairs that start with a string as an object, so real
  // lists are wrapped in json::array throughout; without it the shape of the content could change.
  out.push_back({{{"type", "user"}, {"message", {{"role", "user"}, {"content", json::array({{{"type", "text"}, {"text", text}}})}}}}, 30});
  out.push_back({{{"type", "token_progress"}, {"output_tokens", 12}, {"approx", true}}, 120});
  out.push_back({{{"type", "assistant"},
                  {"message",
                   {{"role", "assistant"},
                    {"content", json::array({{{"type", "text"}, {"text", "Let me look at the worktree first."}},
                                             {{"type", "tool_use"}, {"id", status_id}, {"name", "Bash"}, {"input", {{"command", "git status --short --branch"}}}}})},
                    {"usage", usage(c)}}}},
                 150});
  // Runs before write_note, so the output does not yet show the line this turn adds. A failing git
  // does not end the turn; it only sets is_error on the result.
  const auto status = run_git({"status", "--short", "--branch"}, c.worktree);
  out.push_back({{{"type", "user"},
                  {"message", {{"role", "user"}, {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", status_id}, {"content", status.output}, {"is_error", status.exit_code != 0}}})}}}},
                 200});
  out.push_back({{{"type", "checklist"},
                  {"checklist_id", "plan-" + n},
                  {"title", "Plan"},
                  {"items", json::array({{{"id", "1"}, {"label", "Read the README"}, {"state", "done"}},
                                         {{"id", "2"}, {"label", "Note the request"}, {"state", "now"}},
                                         {{"id", "3"}, {"label", "Report back"}, {"state", "todo"}}})}},
                 80});
  out.push_back({{{"type", "assistant"},
                  {"message", {{"role", "assistant"}, {"content", json::array({{{"type", "tool_use"}, {"id", read_id}, {"name", "Read"}, {"input", {{"file_path", "README.md"}}}}})}, {"usage", usage(c)}}}},
                 150});
  // The content here is an array of text blocks, while the status and edit results carry a plain
  // string, so whoever reads tool results has to accept both forms.
  out.push_back({{{"type", "user"},
                  {"message", {{"role", "user"}, {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", read_id}, {"content", json::array({{{"type", "text"}, {"text", read_head(c.worktree / "README.md")}}})}, {"is_error", false}}})}}}},
                 150});
  // Repeats the "- " prefix and the 200-byte cut of write_note so that the reported edit matches
  // the line being appended; change the two together.
  out.push_back({{{"type", "assistant"},
                  {"message", {{"role", "assistant"}, {"content", json::array({{{"type", "tool_use"}, {"id", edit_id}, {"name", "Edit"}, {"input", {{"file_path", kNotesFile}, {"new_string", "- " + text.substr(0, 200)}}}}})}, {"usage", usage(c)}}}},
                 150});
  // The note is written while this event is being built, after the status and the README have been
  // read.
  out.push_back({{{"type", "user"},
                  {"message", {{"role", "user"}, {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", edit_id}, {"content", write_note(c.worktree, text)}, {"is_error", false}}})}}}},
                 150});
  out.push_back({{{"type", "token_progress"}, {"output_tokens", 180}, {"approx", true}}, 100});
  const std::string answer =
      "I read the README, checked the branch and noted your request in notes/requests.md. The "
      "worktree is ready for the next step.";
  out.push_back({{{"type", "assistant"}, {"message", {{"role", "assistant"}, {"content", json::array({{{"type", "text"}, {"text", answer}}})}, {"usage", usage(c)}}}}, 200});
  tracker_frames(out, c, text);
  // With context_used 5000 this reports 24000 + 5000 + 3200 = 32200 tokens.
  const std::int64_t used = 24000 + c.context_used + 3200;
  meters(out, c, used);
  // The model name is itself the key under modelUsage, with the window size inside it. This event
  // closes the turn, so it has to stay last.
  out.push_back({{{"type", "result"}, {"subtype", "success"}, {"modelUsage", {{c.model, {{"contextWindow", 200000}}}}}}, 40});
  return out;
}

// "/agent <name> <task>": the engine hands the task to a subagent through a Task call, reports
// the subagent's start, progress, own tool calls (tied to the Task by parent_tool_use_id) and
// completion, then answers with what it found. The subagent's command runs for real.
std::vector<ScriptedEvent> agent_turn(const TurnContext& c, const std::string& text) {
  std::vector<ScriptedEvent> out;
  const std::string n = std::to_string(c.turn_index + 1);
  const std::string task_tool = "toolu_" + n + "_task";
  const std::string bash_tool = "toolu_" + n + "_sub_log";
  const std::string task_id = "task_" + n;

  // Relies on script_turn having checked the prefix; a shorter text would make substr throw.
  std::string rest = text.substr(std::string("/agent ").size());
  // Blanks before the name are skipped but a newline is not, so the name has to stand on the
  // command's first line. "/agent  scout find the cause" gives the name "scout" and the task "find
  // the cause".
  const auto name_start = rest.find_first_not_of(" \t");
  rest = name_start == std::string::npos ? "" : rest.substr(name_start);
  const auto name_end = rest.find_first_of(" \t\n");
  std::string name = rest.substr(0, name_end);
  std::string task;
  // Without anything after the name, name_end is npos: the substr above took the whole rest as the
  // name, and the task stays empty.
  if (name_end != std::string::npos) {
    const auto task_start = rest.find_first_not_of(" \t\n", name_end);
    if (task_start != std::string::npos) task = rest.substr(task_start, 300);
  }
  // Reached when only blanks follow the command, or when a newline comes before any name.
  if (name.empty()) name = "general-purpose";
  // Falls back to the name so that the Task call and its start event do not carry an empty
  // description.
  const std::string description = task.empty() ? name : task;

  // Time since the subagent started, from the pacing below.
  int elapsed_ms = 0;
  // Only events added through push count towards elapsed_ms. Those of the main conversation go
  // straight to out and leave the subagent's duration alone.
  auto push = [&](json event, int delay_ms) {
    elapsed_ms += delay_ms;
    out.push_back({std::move(event), delay_ms});
  };
  auto task_usage = [&](int tool_uses, int tokens) {
    return json{{"duration_ms", elapsed_ms}, {"tool_uses", tool_uses}, {"total_tokens", tokens}};
  };
  // The parent id marks an event as the subagent's own; the role serves both as the event type and
  // as the role of the message.
  auto nested = [&](const char* role, json content) {
    return json{{"type", role}, {"parent_tool_use_id", task_tool}, {"message", {{"role", role}, {"content", std::move(content)}}}};
  };

  if (c.turn_index == 0) out.push_back({{{"type", "system"}, {"subtype", "init"}, {"model", c.model}}, 30});
  out.push_back({{{"type", "user"}, {"message", {{"role", "user"}, {"content", json::array({{{"type", "text"}, {"text", text}}})}}}}, 30});
  out.push_back({{{"type", "token_progress"}, {"output_tokens", 20}, {"approx", true}}, 120});
  out.push_back({{{"type", "assistant"},
                  {"message",
                   {{"role", "assistant"},
                    {"content", json::array({{{"type", "text"}, {"text", "I'll hand this to the " + name + " agent."}},
                                             {{"type", "tool_use"}, {"id", task_tool}, {"name", "Task"}, {"input", {{"description", description}, {"prompt", description}, {"subagent_type", name}}}}})},
                    {"usage", usage(c)}}}},
                 150});
  // The subagent's time starts here, so everything from this event to its task_notification goes
  // through push.
  push({{"type", "system"}, {"subtype", "task_started"}, {"task_id", task_id}, {"tool_use_id", task_tool}, {"description", description}, {"subagent_type", name}}, 80);
  push({{"type", "system"}, {"subtype", "task_progress"}, {"task_id", task_id}, {"tool_use_id", task_tool}, {"subagent_type", name}, {"summary", "Reading the recent history"}, {"usage", task_usage(0, 1800)}}, 600);
  const std::string command = "git log --oneline -5";
  push(nested("assistant", json::array({{{"type", "tool_use"}, {"id", bash_tool}, {"name", "Bash"}, {"input", {{"command", command}, {"description", "Recent commits"}}}}})), 400);
  // The arguments are written apart from the command string shown in the tool call; keep the two
  // the same so that the report stays true.
  const auto log = run_git({"log", "--oneline", "-5"}, c.worktree);
  push(nested("user", json::array({{{"type", "tool_result"}, {"tool_use_id", bash_tool}, {"content", log.output}, {"is_error", log.exit_code != 0}}})), 350);
  push({{"type", "system"}, {"subtype", "task_progress"}, {"task_id", task_id}, {"tool_use_id", task_tool}, {"subagent_type", name}, {"last_tool_name", "Bash"}, {"summary", "Read the last commits of the branch"}, {"usage", task_usage(1, 5200)}}, 250);
  // One sentence serves as the subagent's last message, the notification's summary, the Task
  // result and part of the final answer, so they cannot disagree.
  const std::string found = log.exit_code == 0 ? "Read the last commits of the branch; nothing blocks the task." : "Could not read the branch's history.";
  push(nested("assistant", json::array({{{"type", "text"}, {"text", found}}})), 500);
  push({{"type", "system"}, {"subtype", "task_notification"}, {"task_id", task_id}, {"tool_use_id", task_tool}, {"status", log.exit_code == 0 ? "completed" : "failed"}, {"summary", found}, {"usage", task_usage(1, 7400)}}, 300);
  // Answers the Task call itself. It belongs to the main conversation and so carries no
  // parent_tool_use_id.
  out.push_back({{{"type", "user"},
                  {"message", {{"role", "user"}, {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", task_tool}, {"content", json::array({{{"type", "text"}, {"text", found}}})}, {"is_error", log.exit_code != 0}}})}}}},
                 60});
  out.push_back({{{"type", "token_progress"}, {"output_tokens", 140}, {"approx", true}}, 100});
  out.push_back({{{"type", "assistant"}, {"message", {{"role", "assistant"}, {"content", json::array({{{"type", "text"}, {"text", "The " + name + " agent finished: " + found}}})}, {"usage", usage(c)}}}}, 200});
  // This kind of turn writes no note and sends no tracker frames; it goes straight to the meters.
  meters(out, c, 24000 + c.context_used + 2600);
  // The subtype stays "success" even if the subagent's git command failed: that failure is
  // reported on the task, and the turn itself has ended normally.
  out.push_back({{{"type", "result"}, {"subtype", "success"}, {"modelUsage", {{c.model, {{"contextWindow", 200000}}}}}}, 40});
  return out;
}

// Tells a turn as items instead of messages: an item_id ties the start, the deltas and the
// completion of one item together. It sends no init event and no per-message usage, and is framed
// by turn_started and turn_completed.
std::vector<ScriptedEvent> item_turn(const TurnContext& c, const std::string& text) {
  std::vector<ScriptedEvent> out;
  const std::string n = std::to_string(c.turn_index + 1);
  const std::string user_item = "item_" + n + "_user";
  const std::string cmd_item = "item_" + n + "_cmd";
  const std::string msg_item = "item_" + n + "_msg";
  out.push_back({{{"type", "turn_started"}}, 30});
  out.push_back({{{"type", "item_completed"}, {"item_id", user_item}, {"item_type", "userMessage"}, {"item", {{"type", "userMessage"}, {"text", text}}}}, 30});
  const std::string command = "git status --short --branch";
  out.push_back({{{"type", "item_started"}, {"item_id", cmd_item}, {"item_type", "commandExecution"}, {"item", {{"type", "commandExecution"}, {"command", command}, {"cwd", c.worktree.string()}, {"status", "inProgress"}}}}, 150});
  const auto status = run_git({"status", "--short", "--branch"}, c.worktree);
  // The command has already finished, so its whole output goes out as one delta and is repeated as
  // aggregatedOutput when the item completes.
  out.push_back({{{"type", "tool_output_delta"}, {"item_id", cmd_item}, {"text", status.output}}, 120});
  out.push_back({{{"type", "item_completed"},
                  {"item_id", cmd_item},
                  {"item_type", "commandExecution"},
                  {"item", {{"type", "commandExecution"}, {"command", command}, {"cwd", c.worktree.string()}, {"exitCode", status.exit_code}, {"status", status.exit_code == 0 ? "completed" : "failed"}, {"aggregatedOutput", status.output}}}},
                 60});
  write_note(c.worktree, text);
  out.push_back({{{"type", "item_completed"}, {"item_id", "item_" + n + "_edit"}, {"item_type", "fileChange"}, {"item", {{"type", "fileChange"}, {"path", kNotesFile}, {"status", "completed"}}}}, 120});
  out.push_back({{{"type", "token_progress"}, {"output_tokens", 90}, {"approx", true}}, 60});
  // The pieces joined in order must equal the text of the completed agentMessage below, or the
  // streamed answer would differ from the final one.
  for (const auto& piece : {"Checked the branch ", "and noted your request ", "in notes/requests.md."}) {
    out.push_back({{{"type", "assistant_delta"}, {"item_id", msg_item}, {"text", piece}}, 90});
  }
  out.push_back({{{"type", "item_completed"}, {"item_id", msg_item}, {"item_type", "agentMessage"}, {"item", {{"type", "agentMessage"}, {"text", "Checked the branch and noted your request in notes/requests.md."}}}}, 40});
  tracker_frames(out, c, text);
  meters(out, c, 21000 + c.context_used + 2500);
  out.push_back({{{"type", "turn_completed"}}, 40});
  return out;
}

}  // namespace

// Decided afresh from each text, so "[items]" anywhere in a request switches that one turn for any
// model.
Dialect dialect_for(const std::string& model, const std::string& text) {
  if (model.starts_with("openai/") || text.find("[items]") != std::string::npos) return Dialect::item;
  return Dialect::message;
}

std::vector<ScriptedEvent> script_turn(const TurnContext& context, const std::string& text) {
  // Tested before the dialect, so an agent turn uses message events whatever the model. The
  // trailing blank is part of the test: a bare "/agent" is played as an ordinary turn.
  if (text.starts_with("/agent ")) return agent_turn(context, text);
  return dialect_for(context.model, text) == Dialect::item ? item_turn(context, text)
                                                           : message_turn(context, text);
}

}  // namespace halcyr
