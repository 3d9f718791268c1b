// Work sessions: what may reach a path or a command (slugs, worktree paths),
// reading git's change lists, paging, file kinds, upload names, the channel
// frames and the shell's environment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "worksessions/close.h"
#include "worksessions/engine.h"
#include "worksessions/files.h"
#include "worksessions/frames.h"
#include "worksessions/git.h"
#include "worksessions/history.h"
#include "worksessions/paths.h"
#include "worksessions/shell.h"
#include "worksessions/store.h"

namespace halcyr {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Gives an empty folder under the system's temporary one. The process id keeps parallel runs
// apart, and the folder is wiped first in case an earlier run with the same id left files behind.
// Calling it twice with one name returns the same path and empties it, and removing it afterwards
// is up to the caller.
fs::path fresh_dir(const std::string& name) {
  const auto dir = fs::temp_directory_path() /
                   ("halcyr-ws-unit-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Creates the parent folders as needed and replaces an existing file. Binary mode keeps the bytes
// exactly as given.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(WorkSessionPaths, OnlyPlainSlugsNameABranchAndAFolder) {
  // A slug is 1 to 64 lowercase ASCII letters, digits or hyphens: 64 times "x" passes and 65
  // fails. The newline case would slip through a check that looks at a single line.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"fix-login", true},      {"a", true},          {"2026-12-15", true},
      {std::string(64, 'x'), true}, {std::string(65, 'x'), false}, {"", false},
      {"Fix", false},           {"a_b", false},       {"../x", false},
      {"a/b", false},           {"a b", false},       {"-", true},
      {"a\nb", false},          {"é", false},
  };
  for (const auto& [slug, ok] : cases) EXPECT_EQ(is_valid_slug(slug), ok) << slug;
}

TEST(WorkSessionPaths, RelativePathsHaveNoEscapingSegments) {
  // The empty path stands for the worktree itself. Dots are judged by whole segment, so
  // "src/..hidden" passes while "src/../.." does not. Doubled or trailing slashes and "./" are
  // refused as well, which keeps one spelling per path.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},          {"src", true},          {"src/app.ts", true},   {".env", true},
      {"..", false},       {"src/../..", false},   {"/etc/passwd", false}, {"src//app", false},
      {"src/", false},     {"./src", false},       {"a\\..\\b", false},    {"a\tb", false},
      {"src/..hidden", true},
  };
  for (const auto& [path, ok] : cases) EXPECT_EQ(is_relative_worktree_path(path), ok) << path;
}

// A check of the text alone cannot see where a link leads, so this one needs a real tree with
// links on disk.
TEST(WorkSessionPaths, SymbolicLinksAreFollowedOnlyWhileTheyStayInside) {
  const fs::path base = fresh_dir("confine");
  const fs::path root = base / "tree";
  write(root / "src/app.ts", "x");
  write(root / ".git", "gitdir: elsewhere");
  write(base / "secret.txt", "outside");
  // Its path starts with the same characters as the root's, so a plain string prefix comparison
  // would wrongly accept "sibling/file". The comparison has to go by whole path components.
  write(base / "tree-other/file", "sibling with the root's name as prefix");
  fs::create_symlink(base / "secret.txt", root / "leak");
  fs::create_symlink("src/app.ts", root / "alias");
  fs::create_symlink(base / "tree-other", root / "sibling");
  fs::create_symlink("/", root / "slash");

  // A missing file gives no path either, so a result also means that the target existed when it
  // was looked up. The .git entry is refused although it lies inside the root.
  const std::map<std::string, bool> cases = {
      {"", true},           {"src", true},          {"src/app.ts", true}, {"alias", true},
      {"leak", false},      {"sibling/file", false}, {"slash/etc", false}, {".git", false},
      {"missing", false},   {"../secret.txt", false},
  };
  for (const auto& [path, inside] : cases) EXPECT_EQ(confined_path(root, path).has_value(), inside) << path;
  fs::remove_all(base);
}

TEST(WorkSessionGit, StatusCodesReadAsChangeKinds) {
  using namespace std::string_literals;
  // The shape of git status --porcelain -z: two status letters, a space, a path, a NUL. The s
  // suffix is needed because a plain C string would end at the first NUL. A rename takes two
  // fields, the new name and then the old one; if the second were not consumed, "was.ts" would be
  // read as an entry of its own.
  const std::string z =
      " M src/a.ts\0"s "M  src/b.ts\0"s "A  new.ts\0"s " D gone.ts\0"s "D  staged-gone.ts\0"s
      "R  renamed.ts\0was.ts\0"s "?? notes/untracked.md\0"s "MM both.ts\0"s "AM added-edited.ts\0"s
      " T type.ts\0"s "UU conflict.ts\0"s "!! ignored.log\0"s "?? with space.txt\0"s;
  // Thirteen entries go in and twelve come out, since the ignored file is dropped. When the two
  // letters differ, as in "AM", the file is still new to the branch and reads as added.
  const std::vector<FileChange> expected = {
      {"src/a.ts", "modified"},  {"src/b.ts", "modified"},         {"new.ts", "added"},
      {"gone.ts", "deleted"},    {"staged-gone.ts", "deleted"},    {"renamed.ts", "renamed"},
      {"notes/untracked.md", "untracked"}, {"both.ts", "modified"}, {"added-edited.ts", "added"},
      {"type.ts", "modified"},   {"conflict.ts", "modified"},      {"with space.txt", "untracked"},
  };
  const auto got = parse_porcelain_status(z);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].path, expected[i].path) << i;
    EXPECT_EQ(got[i].change, expected[i].change) << got[i].path;
  }

  // git diff --name-status -z puts the old name before the new one, the reverse of the status
  // format. The digits after R are a similarity score, so only the letter decides the kind.
  const std::string diff = "M\0a.ts\0"s "A\0b.ts\0"s "D\0c.ts\0"s "R087\0old.ts\0new.ts\0"s;
  const auto committed = parse_name_status(diff);
  ASSERT_EQ(committed.size(), 4u);
  EXPECT_EQ(committed[3].path, "new.ts");
  EXPECT_EQ(committed[3].change, "renamed");
  EXPECT_EQ(committed[2].change, "deleted");
  EXPECT_EQ(committed[1].change, "added");
}

TEST(WorkSessionGit, TheChangedListOfARealWorktreeHasEveryKind) {
  const fs::path repo = fresh_dir("changes");
  ASSERT_EQ(run_git({"init", "-q", "-b", "main"}, repo).exit_code, 0);
  write(repo / "keep.txt", "keep\n");
  write(repo / "edit.txt", "one\n");
  write(repo / "drop.txt", "drop\n");
  write(repo / "move.txt", "a file long enough to be recognised as moved\n");
  ASSERT_EQ(run_git({"add", "-A"}, repo).exit_code, 0);
  ASSERT_EQ(run_git({"commit", "-q", "-m", "base"}, repo).exit_code, 0);
  // From here on each change is left in a different state: committed on the branch, edited or
  // deleted without staging, moved or added in the index, and untracked.
  ASSERT_EQ(run_git({"checkout", "-q", "-b", "ws/x"}, repo).exit_code, 0);
  write(repo / "committed.txt", "added on the branch\n");
  ASSERT_EQ(run_git({"add", "committed.txt"}, repo).exit_code, 0);
  ASSERT_EQ(run_git({"commit", "-q", "-m", "branch"}, repo).exit_code, 0);
  write(repo / "edit.txt", "two\n");
  fs::remove(repo / "drop.txt");
  ASSERT_EQ(run_git({"mv", "move.txt", "moved.txt"}, repo).exit_code, 0);
  write(repo / "staged.txt", "new\n");
  ASSERT_EQ(run_git({"add", "staged.txt"}, repo).exit_code, 0);
  write(repo / "dir/fresh.txt", "untracked\n");

  // Collected by path, so the comparison does not depend on the order of the list.
  std::map<std::string, std::string> got;
  for (const auto& e : changed_entries(repo, "main")) got[e.path] = e.change;
  // committed.txt appears because the list is taken against main; git status alone would no longer
  // mention it. The untracked file is named in full, not as its folder "dir/", and the unchanged
  // keep.txt is absent.
  const std::map<std::string, std::string> expected = {
      {"committed.txt", "added"}, {"edit.txt", "modified"}, {"drop.txt", "deleted"},
      {"moved.txt", "renamed"},   {"staged.txt", "added"},  {"dir/fresh.txt", "untracked"},
  };
  EXPECT_EQ(got, expected);
  fs::remove_all(repo);
}

TEST(WorkSessionFiles, PagesFollowThePathOrder) {
  std::vector<WorktreeEntry> entries;
  // The names run from f1000 to f1449. Their equal length makes text order the same as number
  // order.
  for (int i = 0; i < 450; ++i) entries.push_back({"f" + std::to_string(1000 + i), false, 1, ""});
  // Handed over in reverse, so page_entries has to put the entries in order itself.
  std::reverse(entries.begin(), entries.end());
  std::string after;
  std::vector<std::size_t> sizes;
  std::vector<std::string> all;
  // Walks the list as a caller would: the last path of one page is the cursor for the next, and a
  // page with fewer than 200 entries is the last. A total that divided evenly would end with an
  // empty page.
  for (;;) {
    const auto page = page_entries(entries, after, 200);
    sizes.push_back(page.entries.size());
    for (const auto& e : page.entries) all.push_back(e.path);
    if (page.entries.size() < 200) break;
    after = page.entries.back().path;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
  ASSERT_EQ(all.size(), 450u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(all.front(), "f1000");
  // A cursor between names, or past the end.
  EXPECT_EQ(page_entries(entries, "f1449x", 200).entries.size(), 0u);
  // The cursor is exclusive: the page starts with the first name after it. It need not be an
  // existing name, as "f1449x" above shows.
  EXPECT_EQ(page_entries(entries, "f1448", 200).entries.front().path, "f1449");
}

TEST(WorkSessionFiles, ContentKindsAndTypes) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    // Says that the bytes stop at a read limit and not at the end of the file, which excuses an
    // incomplete last character.
    bool cut;
    bool binary;
  };
  // Text means valid UTF-8 without a NUL. 0xC3 opens a two-byte character, so alone at the end it
  // is acceptable only when the read was cut. 0x89 cannot begin a character and 0xFF never occurs
  // in UTF-8.
  const std::vector<Case> cases = {
      {"plain text\n", false, false},
      {"caf\xc3\xa9", false, false},
      {"caf\xc3", true, false},  // a character cut at max_bytes
      {"caf\xc3", false, true},  // a character cut where the file ends
      {"a\0b"s, false, true},
      {"\x89PNG\r\n", false, true},
      {"\xff\xfe", false, true},
      {"", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_binary(c.bytes, c.cut), c.binary) << c.bytes;

  EXPECT_EQ(worktree_content_type("a/logo.svg", false), "image/svg+xml");
  EXPECT_EQ(worktree_content_type("src/app.ts", false), "text/plain; charset=utf-8");
  // The extension is matched without regard to case.
  EXPECT_EQ(worktree_content_type("conf.YAML", false), "application/yaml");
  EXPECT_EQ(worktree_content_type("p.png", true), "image/png");
  EXPECT_EQ(worktree_content_type("blob.bin", true), "application/octet-stream");
}

TEST(WorkSessionFiles, UploadsKeepOnlyASafeLastSegment) {
  // Both slash and backslash end a segment, so Windows paths are reduced too. Leading dots go,
  // which stops an upload from becoming a hidden file. A semicolon or newline turns into "_",
  // spaces stay, and a name with nothing left becomes "upload".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report.pdf"},         {"../../etc/passwd", "passwd"},
      {"C:\\Users\\a\\shot.png", "shot.png"}, {".bashrc", "bashrc"},
      {"a;rm -rf b.txt", "a_rm -rf b.txt"}, {"", "upload"},
      {"...", "upload"},                    {"dir/", "upload"},
      {"na\nme.txt", "na_me.txt"},
  };
  for (const auto& [sent, stored] : cases) EXPECT_EQ(upload_name(sent), stored) << sent;

  const fs::path tree = fresh_dir("uploads");
  // The returned path is relative to the worktree. A taken name gets a counter before its
  // extension, so an earlier upload is not overwritten; the third name is reduced to "shot.png"
  // first and then meets two existing files.
  EXPECT_EQ(store_upload(tree, "shot.png", "1"), "uploads/shot.png");
  EXPECT_EQ(store_upload(tree, "shot.png", "2"), "uploads/shot-1.png");
  EXPECT_EQ(store_upload(tree, "../shot.png", "3"), "uploads/shot-2.png");
  std::ifstream in(tree / "uploads/shot-1.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2");
  // uploads/ as a link leading out of the worktree is refused.
  const fs::path other = fresh_dir("uploads-link");
  fs::create_symlink(fresh_dir("elsewhere"), other / "uploads");
  EXPECT_THROW(store_upload(other, "x.txt", "x"), std::runtime_error);
  fs::remove_all(tree);
  fs::remove_all(other);
}

TEST(WorkSessionFrames, EventFramesCarryTheStoredEventAsIs) {
  // Contains escaped quotes on purpose: the payload must sit in the frame as a JSON object, not as
  // a string that the client would have to parse again.
  const std::string payload = R"({"type":"assistant","message":{"content":[{"type":"text","text":"hi \"there\""}]}})";
  const json frame = json::parse(event_frame(42, payload));
  EXPECT_EQ(frame["t"], "ev");
  EXPECT_EQ(frame["seq"], 42);
  EXPECT_EQ(frame["e"], json::parse(payload));
  // Frames are compared after parsing, so the order of their keys does not matter.
  EXPECT_EQ(json::parse(replay_start_frame(15000, 120)),
            (json{{"t", "replay_start"}, {"head_seq", 15000}, {"after_seq", 120}}));
  EXPECT_EQ(json::parse(info_frame(2)), (json{{"t", "info"}, {"attached", 2}}));
  EXPECT_EQ(json::parse(exit_frame(130)), (json{{"t", "exit"}, {"code", 130}}));

  // A client frame must be a JSON object whose "t" is a string. Anything else, including text that
  // is not JSON, gives no frame instead of an exception.
  const std::vector<std::pair<std::string, std::optional<std::string>>> client = {
      {R"({"t":"user","text":"hi"})", "user"}, {R"({"t":"ping"})", "ping"},
      {R"({"t":3})", std::nullopt},            {R"(["t","user"])", std::nullopt},
      {"not json", std::nullopt},              {R"({"text":"x"})", std::nullopt},
  };
  for (const auto& [text, t] : client) {
    const auto f = read_client_frame(text);
    EXPECT_EQ(f ? std::optional<std::string>(f->t) : std::nullopt, t) << text;
  }

  // No cursor means replay from the start. This is stricter than parse_last_event_id, which trims
  // spaces: " 5" is refused here. Nineteen digits are refused as well, even where the number would
  // still fit.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cursors = {
      {"", 0}, {"0", 0}, {"14999", 14999}, {"-1", std::nullopt}, {"1e3", std::nullopt},
      {"1234567890123456789", std::nullopt}, {" 5", std::nullopt},
  };
  for (const auto& [text, value] : cursors) EXPECT_EQ(parse_after_seq(text), value) << text;
}

TEST(WorkSessionStore, EventsAreNumberedFromOneAndTheRecordShowsTheHead) {
  WorkSession s;
  s.slug = "x";
  // Numbering starts at 1, so a head of 0 can stand for a session without events.
  EXPECT_EQ(s.head_seq(), 0);
  s.append({{"type", "turn_started"}}, 1000);
  const auto& second = s.append({{"type", "assistant_delta"}, {"text", "a"}}, 2000);
  EXPECT_EQ(second.seq, 2);
  EXPECT_EQ(second.kind, "assistant_delta");
  EXPECT_EQ(json::parse(second.payload)["text"], "a");
  const json record = work_session_json(s);
  EXPECT_EQ(record["head_seq"], 2);
  // Unset optional fields are left out of the record, not sent as null.
  EXPECT_FALSE(record.contains("close_state"));
  EXPECT_FALSE(record.contains("parent_work_session_id"));
}

TEST(WorkSessionStore, TextCutInsideACharacterIsStoredAsAReplacement) {
  WorkSession s;
  // 0xC3 is the first half of a two-byte character. nlohmann::json throws by default when it has
  // to write invalid UTF-8, so append must replace the stray byte, here with U+FFFD (EF BF BD),
  // for the event to be stored at all.
  const auto& stored = s.append({{"type", "assistant_delta"}, {"text", std::string("caf\xC3")}}, 1000);
  EXPECT_EQ(json::parse(stored.payload)["text"], "caf\xEF\xBF\xBD");
}

// The events of one "/agent" turn, with the worktree a real repository.
std::vector<json> agent_events(const std::string& text, int turn_index) {
  const fs::path repo = fresh_dir("agent-" + std::to_string(turn_index));
  EXPECT_EQ(run_git({"init", "-q", "-b", "main"}, repo).exit_code, 0);
  write(repo / "README.md", "hello\n");
  EXPECT_EQ(run_git({"add", "-A"}, repo).exit_code, 0);
  // The name and email are given on the command line, so this commit does not depend on the
  // machine's git configuration. A later test looks for the message "first commit" in the
  // subagent's output.
  EXPECT_EQ(run_git({"-c", "user.name=t", "-c", "user.email=t@x", "commit", "-q", "-m", "first commit"}, repo).exit_code, 0);
  std::vector<json> out;
  // The delays are checked but not waited for, so a whole turn is collected at once. The
  // repository has to stay in place until the loop is done, because the turn runs a command in it.
  for (auto& e : script_turn({repo, "anthropic/sonnet", turn_index, 0}, text)) {
    EXPECT_GE(e.delay_ms, 0);
    out.push_back(std::move(e.event));
  }
  fs::remove_all(repo);
  return out;
}

TEST(WorkSessionEngine, AnAgentTurnRunsASubagentFromStartToCompletion) {
  const auto events = agent_events("/agent code-reviewer  check the last commits", 2);
  std::vector<std::string> kinds;
  // Uses the subtype where there is one and falls back to the type, so system events show up as
  // "init" or "task_started".
  for (const auto& e : events) kinds.push_back(e.value("subtype", e.value("type", "")));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "init"), 0) << "only a session's first turn starts the engine";

  // The Task call that launches the subagent.
  std::string task_tool;
  // Assistant messages that carry parent_tool_use_id belong to the subagent, so they are skipped
  // in the search for the launching call.
  for (const auto& e : events)
    if (e["type"] == "assistant" && !e.contains("parent_tool_use_id"))
      for (const auto& b : e["message"]["content"])
        if (b["type"] == "tool_use" && b["name"] == "Task") {
          task_tool = b["id"];
          EXPECT_EQ(b["input"]["subagent_type"], "code-reviewer");
          EXPECT_EQ(b["input"]["description"], "check the last commits");
        }
  // Stops here if no call was found. The lookups below default a missing id to "", so an empty
  // task_tool would match unrelated events.
  ASSERT_FALSE(task_tool.empty());

  // Its lifecycle, in order, all naming the Task call; durations only grow.
  std::vector<std::string> task_kinds;
  std::string task_id;
  // Starts below zero so that a first duration of 0 still counts as growth.
  int last_duration = -1;
  for (const auto& e : events) {
    if (e["type"] != "system" || !e.value("subtype", "").starts_with("task_")) continue;
    task_kinds.push_back(e["subtype"]);
    EXPECT_EQ(e["tool_use_id"], task_tool);
    if (task_id.empty()) task_id = e["task_id"];
    EXPECT_EQ(e["task_id"], task_id);
    // Not all lifecycle events need to carry usage; those that do must each report a longer
    // duration than the one before.
    if (e.contains("usage")) {
      const int d = e["usage"]["duration_ms"];
      EXPECT_GT(d, last_duration);
      last_duration = d;
      EXPECT_TRUE(e["usage"]["tool_uses"].is_number() && e["usage"]["total_tokens"].is_number());
    }
  }
  EXPECT_EQ(task_kinds, (std::vector<std::string>{"task_started", "task_progress", "task_progress", "task_notification"}));
  const auto started = std::find_if(events.begin(), events.end(), [](const json& e) { return e.value("subtype", "") == "task_started"; });
  EXPECT_EQ((*started)["subagent_type"], "code-reviewer");
  EXPECT_EQ((*started)["description"], "check the last commits");
  const auto note = std::find_if(events.begin(), events.end(), [](const json& e) { return e.value("subtype", "") == "task_notification"; });
  EXPECT_EQ((*note)["status"], "completed");
  EXPECT_FALSE((*note)["summary"].get<std::string>().empty());

  // The subagent's own work hangs under the Task call: a real command and its good result.
  std::vector<json> nested;
  for (const auto& e : events)
    if (e.value("parent_tool_use_id", "") == task_tool) nested.push_back(e);
  // In order: the Bash call, its result and a closing text. The indexes below depend on exactly
  // these three.
  ASSERT_EQ(nested.size(), 3u);
  const json& call = nested[0]["message"]["content"][0];
  EXPECT_EQ(call["name"], "Bash");
  const json& result = nested[1]["message"]["content"][0];
  EXPECT_EQ(result["tool_use_id"], call["id"]);
  EXPECT_FALSE(result["is_error"].get<bool>());
  // Finding the commit message shows that the command really read the repository made by
  // agent_events.
  EXPECT_NE(result["content"].get<std::string>().find("first commit"), std::string::npos);
  EXPECT_EQ(nested[2]["message"]["content"][0]["type"], "text");

  // The Task's own result comes after the notification, then the turn ends.
  const auto task_result = std::find_if(events.begin(), events.end(), [&](const json& e) {
    return e["type"] == "user" && e["message"]["content"][0].value("tool_use_id", "") == task_tool;
  });
  ASSERT_NE(task_result, events.end());
  // Both are iterators into the same vector, so "greater" means later in the turn.
  EXPECT_GT(task_result, note);
  EXPECT_FALSE((*task_result)["message"]["content"][0]["is_error"].get<bool>());
  EXPECT_EQ(events.back()["type"], "result");
}

TEST(WorkSessionEngine, AgentTurnsReadTheNameAndTaskAndOtherTurnsStayPlain) {
  struct Case {
    std::string text;
    std::string type;
    std::string description;
  };
  // Without a task, the description falls back to the agent's name, and without a name the agent
  // is "general-purpose". Spaces or a tab may separate the parts, while a newline inside the task
  // is kept.
  for (const auto& c : std::vector<Case>{{"/agent explorer", "explorer", "explorer"},
                                         {"/agent   tester\trun the suite\nplease", "tester", "run the suite\nplease"},
                                         {"/agent ", "general-purpose", "general-purpose"}}) {
    const auto events = agent_events(c.text, 0);
    // Turn index 0 is a session's first turn, so the engine's init event comes before anything
    // else.
    EXPECT_EQ(events.front().value("subtype", ""), "init") << c.text;
    const auto started = std::find_if(events.begin(), events.end(), [](const json& e) { return e.value("subtype", "") == "task_started"; });
    ASSERT_NE(started, events.end()) << c.text;
    EXPECT_EQ((*started)["subagent_type"], c.type) << c.text;
    EXPECT_EQ((*started)["description"], c.description) << c.text;
  }
  // The command counts only at the very start of the text and as a whole word, so "/agents" and
  // "/agentx" are ordinary messages.
  for (const std::string text : {"/agents list", "please /agent x y", "/agentx"}) {
    for (const auto& e : agent_events(text, 1))
      EXPECT_FALSE(e.value("subtype", "").starts_with("task_")) << text;
  }
}

TEST(WorkSessionShell, TheEnvironmentHoldsOnlyWhatAShellNeeds) {
  const auto env = shell_environment("/usr/bin:/bin", "/home/u", "C.UTF-8");
  // The whole list is compared, so a variable leaking in from the service's own environment would
  // fail the test. TERM is the one entry that does not come from an argument.
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/home/u", "TERM=xterm-256color",
                                           "LANG=C.UTF-8"}));
}

TEST(WorkSessionHistory, WhatEachEventSaysInBothDialects) {
  struct Case {
    json event;
    std::string dialogue;
    // True for words the user typed. A tool result also arrives as a "user" event but leaves this
    // false.
    bool from_user;
    std::vector<std::string> tools, files;
    bool error;
  };
  // One dialect wraps content blocks in user and assistant messages, the other sends
  // item_completed with a typed item. Tool names come from tool_use blocks or from the item type:
  // commandExecution gives "shell" and fileChange gives "edit". An error is a result marked
  // is_error or a non-zero exit code, here 2. The last two rows have the wrong JSON shape and must
  // give an empty result, not throw.
  const std::vector<Case> cases = {
      {{{"type", "user"}, {"message", {{"content", json::array({{{"type", "text"}, {"text", "fix it"}}})}}}}, "fix it", true, {}, {}, false},
      {{{"type", "assistant"}, {"message", {{"content", json::array({{{"type", "text"}, {"text", "Reading"}}, {{"type", "tool_use"}, {"name", "Read"}, {"input", {{"file_path", "a.ts"}}}}})}}}},
       "Reading", false, {"Read"}, {"a.ts"}, false},
      {{{"type", "user"}, {"message", {{"content", json::array({{{"type", "tool_result"}, {"is_error", true}, {"content", "boom"}}})}}}}, "", false, {}, {}, true},
      {{{"type", "item_completed"}, {"item", {{"type", "userMessage"}, {"text", "[items] go"}}}}, "[items] go", true, {}, {}, false},
      {{{"type", "item_completed"}, {"item", {{"type", "commandExecution"}, {"exitCode", 2}}}}, "", false, {"shell"}, {}, true},
      {{{"type", "item_completed"}, {"item", {{"type", "fileChange"}, {"path", "b.md"}}}}, "", false, {"edit"}, {"b.md"}, false},
      {{{"type", "assistant_delta"}, {"text", "part"}}, "part", false, {}, {}, false},
      {{{"type", "assistant"}, {"message", "not an object"}}, "", false, {}, {}, false},
      {json::array({1, 2}), "", false, {}, {}, false},
  };
  for (const auto& c : cases) {
    const EventText t = event_text(c.event);
    EXPECT_EQ(t.dialogue, c.dialogue) << c.event;
    EXPECT_EQ(t.from_user, c.from_user) << c.event;
    EXPECT_EQ(t.tools, c.tools) << c.event;
    EXPECT_EQ(t.files, c.files) << c.event;
    EXPECT_EQ(t.error, c.error) << c.event;
  }
}

TEST(WorkSessionHistory, SnippetsCenterOnTheMatchAndKeepWholeCharacters) {
  // Long enough on both sides of the match to be cut twice, so the snippet gets an ellipsis at
  // each end. The search ignores case, but the snippet keeps the original spelling.
  const std::string longer = std::string(100, 'a') + " the Needle here " + std::string(200, 'b');
  const std::string snip = snippet_around(longer, "needle");
  EXPECT_NE(snip.find("Needle"), std::string::npos);
  EXPECT_EQ(snip.rfind("…", 0), 0u);
  EXPECT_TRUE(snip.ends_with("…"));
  EXPECT_EQ(snippet_around("short text", "text"), "short text");
  // A cut never splits a multi-byte character.
  std::string accents;
  // Each "é" is two bytes, which puts 240 bytes on either side of the match. A cut at an odd
  // offset would leave half a character, and looks_binary reports that as invalid UTF-8.
  for (int i = 0; i < 120; ++i) accents += "\xc3\xa9";
  accents += "needle";
  for (int i = 0; i < 120; ++i) accents += "\xc3\xa9";
  const std::string cut = snippet_around(accents, "needle");
  EXPECT_FALSE(looks_binary(cut, false)) << cut;
  EXPECT_EQ(words_of("Fix the LOGIN-page, twice!"), (std::vector<std::string>{"fix", "the", "login", "page", "twice"}));
}

TEST(WorkSessionHistory, TheExactLaneIsNewestFirstAndTheSemanticLaneBestFirst) {
  WorkSession s;
  // Appends a user message, which takes the next number: the three calls below become events 1 to
  // 3, and the tool call after them is event 4.
  auto say = [&](const std::string& text) {
    s.append({{"type", "user"}, {"message", {{"content", json::array({{{"type", "text"}, {"text", text}}})}}}}, 1000);
  };
  say("rename the login button");
  say("the release notes need the login fix and the release date");
  say("nothing to see");
  s.append({{"type", "assistant"}, {"message", {{"content", json::array({{{"type", "tool_use"}, {"name", "Read"}, {"input", {{"file_path", "src/login.ts"}}}}})}}}}, 2000);

  // Three events match whatever the case: 4 through its file name, then 2 and 1 through their
  // text. "matched" tells the two ways apart.
  const json exact = search_history(s, "LOGIN", false, 10);
  ASSERT_EQ(exact.size(), 3u);
  EXPECT_EQ(exact[0]["seq_from"], 4);
  EXPECT_EQ(exact[0]["matched"], "facets");
  EXPECT_EQ(exact[0]["facets"]["files"], json::array({"src/login.ts"}));
  EXPECT_EQ(exact[1]["seq_from"], 2);
  EXPECT_EQ(exact[1]["matched"], "dialogue");

  // Event 2 is the one that contains the words of the query. Events with nothing in common are
  // left out, not ranked last.
  const json semantic = search_history(s, "release date", true, 10);
  ASSERT_EQ(semantic.size(), 1u);
  EXPECT_EQ(semantic[0]["seq_from"], 2);
  EXPECT_EQ(search_history(s, "login", false, 1).size(), 1u);

  // A cursor of 0 asks for the newest page. Of four events, a page of two starts at 3 and runs
  // oldest first. Passing its cursor 2 back gives the page that starts at 1, whose cursor 0 says
  // nothing older remains. A caller must stop there, since sending 0 again would start over at the
  // newest.
  const TimelinePage page = timeline(s, 0, 2);
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[0]["seq"], 3);
  EXPECT_EQ(page.next_before_seq, 2);
  EXPECT_EQ(timeline(s, 2, 2).entries[0]["seq"], 1);
  EXPECT_EQ(timeline(s, 2, 2).next_before_seq, 0);
}

TEST(WorkSessionClose, OnlyARequestedOrFinishingCloseCanBeCancelled) {
  EXPECT_EQ(close_steps().front(), "requested");
  EXPECT_EQ(close_step_number("publishing"), 4);
  // "error" is a state but not one of the ordered steps, so it has no number.
  EXPECT_EQ(close_step_number("error"), -1);
  WorkSession s;
  // With no close requested there is nothing to cancel, which is reported as false.
  EXPECT_FALSE(cancel_close(s));
  request_close(s, 1000);
  EXPECT_EQ(s.close_state, "requested");
  EXPECT_TRUE(close_in_progress(s));
  EXPECT_TRUE(cancel_close(s));
  // Cancelling clears the state altogether, so the session looks as if no close had been asked
  // for.
  EXPECT_FALSE(s.close_state.has_value());
  for (const std::string state : {"committing", "opening_mrs", "teardown", "done", "error"}) {
    // Sets the state directly, so the refusal can be checked without running a close up to that
    // step.
    s.close_state = state;
    EXPECT_FALSE(cancel_close(s)) << state;
  }
  s.close_state = "error";
  // A failed close may be requested again: it goes back to the first step, and the step time moves
  // to the new request.
  request_close(s, 2000);  // a retry
  EXPECT_EQ(s.close_state, "requested");
  EXPECT_EQ(s.close_step_at, 2000);
}

}  // namespace
}  // namespace halcyr
