// Work sessions over real sockets: the record and its real git worktree, the
// files, content and uploads, events paging, and both WebSocket channels (the
// same Origin, token and membership checks as every route; replay after a
// cursor; a scripted turn that really works in the worktree; a real shell).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "base64.h"
#include "harness.h"
#include "worksessions/git.h"

namespace halcyr::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using nlohmann::json;

// The requests name this workspace in three ways: as a header on HTTP routes, in the query of a
// channel, and in the body of a control call.
constexpr const char* kWorkspace = "ws_demo";

// The text flag matters on the shell channel, where control messages come as text frames and
// terminal output as binary ones.
struct Frame {
  bool text = true;
  std::string data;
  // Parsing runs with exceptions off, so a frame that is not JSON gives a discarded value instead
  // of throwing. Calling value() on such a result does throw, so check is_object() first where any
  // frame may arrive.
  json as_json() const { return json::parse(data, nullptr, false); }
};

// A WebSocket client with a read deadline, so a missing frame fails the test instead of hanging it.
class Socket {
 public:
  // Opens `target`; `protocols` is the Sec-WebSocket-Protocol offered.
  Socket(unsigned short port, const std::string& target, const std::string& protocols,
         const std::string& origin = "") {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    timeval tv{20, 0};
    ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The decorator edits the upgrade request, so it has to be set before the handshake. An empty
    // argument leaves its header out altogether, which is how a client without an Origin is
    // played.
    ws_.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
      if (!protocols.empty()) req.set(beast::http::field::sec_websocket_protocol, protocols);
      if (!origin.empty()) req.set(beast::http::field::origin, origin);
    }));
    beast::error_code ec;
    // With an error code passed in, a refused upgrade does not throw; opened() reports it instead.
    // The server's answer is kept in response_, from which protocol() reads the subprotocol the
    // server picked.
    ws_.handshake(response_, "127.0.0.1:" + std::to_string(port), target, ec);
    handshake_ok_ = !ec;
  }

  bool opened() const { return handshake_ok_; }
  std::string protocol() const { return std::string(response_[beast::http::field::sec_websocket_protocol]); }

  // The next frame, or nullopt when the connection closed (close_code() tells how).
  std::optional<Frame> read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      // The code is taken only when the peer sent a close frame. Any other end of the connection
      // leaves it at 0, and the test of a dropped socket relies on that difference.
      if (ec == websocket::error::closed) close_code_ = ws_.reason().code;
      return std::nullopt;
    }
    return Frame{ws_.got_text(), beast::buffers_to_string(buffer.data())};
  }
  // Reads until `done` holds for a frame; every frame read is kept.
  std::vector<Frame> read_until(const std::function<bool(const Frame&)>& done) {
    // On success the awaited frame is the last element. If the connection ends first, the failure
    // is recorded without stopping the test, and the caller gets whatever had arrived.
    std::vector<Frame> frames;
    while (auto f = read()) {
      frames.push_back(*f);
      if (done(*f)) return frames;
    }
    ADD_FAILURE() << "the connection ended before the awaited frame";
    return frames;
  }
  void send_text(const std::string& text) {
    // The frame kind is a setting that stays on the stream, so both senders set it before each
    // write. Without this a resize message sent after keystrokes would go out as binary.
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  void send_binary(const std::string& bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
  }
  int close_code() const { return close_code_; }

 private:
  // Declared before ws_, which is built on it and must be destroyed before it.
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
  websocket::response_type response_;
  bool handshake_ok_ = false;
  int close_code_ = 0;
};

bool is_control(const Frame& f, const std::string& t) {
  // The object check comes first because value() throws on anything else, such as the discarded
  // result of a raw line.
  const json j = f.as_json();
  return j.is_object() && j.value("t", "") == t;
}

// The members build on each other in order: the service starts, its port is read, and then the
// user signs in there. Each test therefore has its own service, user and sessions.
class WorkSessions : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "sessions@example.com");

  Headers as(Headers more = {}) {
    more.emplace_back("X-Halcyr-Workspace", kWorkspace);
    return bearer(user.token, std::move(more));
  }
  // The token travels in the list of offered subprotocols, next to the real one. The server is
  // expected to answer with halcyr.term.v1 alone, never echoing the bearer entry.
  std::string protocols() const { return "halcyr.term.v1, bearer." + user.token; }
  json create(const std::string& slug) {
    // The slug names the session, its branch and its worktree directory, so a test needs a
    // different one for each session it keeps open at once.
    const auto a = send_json(port, "POST", "/v1/work-sessions", {{"slug", slug}, {"project", "KES"}, {"epic", "epic-7"}, {"model", "opus"}}, as());
    EXPECT_EQ(a.status, 201u) << a.body;
    return a.json();
  }
  fs::path worktree(const json& record) {
    // Worktrees sit in a trees directory beside the repository: with repo /base/greeter and slug
    // files, the path is /base/trees/files.
    return fs::path(record["repo"].get<std::string>()).parent_path() / "trees" / record["slug"].get<std::string>();
  }
  Answer get(const std::string& target) { return send(port, "GET", target, as()); }
  std::string channel(const std::string& which, const std::string& slug, const std::string& extra = "") {
    // The slug goes into the query as it is, so a caller with special characters must
    // percent-encode them first.
    return "/v1/terminal/" + which + "?session=" + slug + "&workspace=" + kWorkspace + extra;
  }
  // Moves the service's clock forward, so the timed steps of a close can be checked without
  // waiting for them.
  Answer advance(long long ms) { return send_json(port, "POST", "/_dev/clock", {{"advance_ms", ms}}); }
  // Plays one user turn on the agent channel up to its end.
  void play_turn(const std::string& slug, const std::string& text) {
    Socket s(port, channel("agent", slug), protocols());
    ASSERT_TRUE(s.opened());
    // Replay has to be over before the message is sent. A result replayed from an earlier turn
    // would otherwise look like the end of this one, and the predicate below would throw on the
    // replay markers, which have no e object.
    s.read_until([](const Frame& f) { return is_control(f, "replay_done"); });
    s.send_text(json{{"t", "user"}, {"text", text}}.dump());
    s.read_until([](const Frame& f) { return f.as_json()["e"].value("type", "") == "result"; });
  }
  Answer control(const std::string& slug, json body) {
    // The body is taken by value so the workspace can be added here. These control calls carry no
    // token or workspace header.
    body["workspace"] = kWorkspace;
    return send_json(port, "POST", "/_dev/work-sessions/" + slug + "/control", body);
  }
};

TEST_F(WorkSessions, ASessionOwnsARealBranchAndWorktreeUntilItIsDiscarded) {
  const auto listed = get("/v1/work-sessions").json()["sessions"];
  // A new service already holds one seeded session, so the list is back to one entry after the
  // discard at the end of this test.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["slug"], "seeded-history");
  EXPECT_EQ(listed[0]["head_seq"], 15000);

  const json made = create("fix-login");
  EXPECT_EQ(made["branch"], "ws/fix-login");
  EXPECT_EQ(made["status"], "active");
  EXPECT_EQ(made["project_ref"], "KES");
  EXPECT_EQ(made["epic_ref"], "epic-7");
  EXPECT_EQ(made["head_seq"], 0);
  const fs::path tree = worktree(made);
  EXPECT_TRUE(fs::exists(tree / "README.md"));
  // Asking git itself, from inside the directory, shows that it is a real checkout of the branch
  // and not just a folder of files.
  EXPECT_EQ(run_git({"rev-parse", "--abbrev-ref", "HEAD"}, tree).output, "ws/fix-login\n");

  // A well-formed slug that is taken is a conflict, 409. Spaces and capitals, path steps, 65
  // characters or no slug at all are invalid input, 422.
  const std::vector<std::pair<json, unsigned>> refused = {
      {{{"slug", "fix-login"}}, 409},   {{{"slug", "Fix Login"}}, 422}, {{{"slug", "../x"}}, 422},
      {{{"slug", std::string(65, 'a')}}, 422}, {json::object(), 422},
  };
  for (const auto& [body, status] : refused) {
    EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/work-sessions", body, as()), status)) << body;
  }

  auto changed = send_json(port, "POST", "/v1/work-sessions/fix-login/model", {{"model", "openai/gpt-5.5"}}, as());
  EXPECT_EQ(changed.json()["model"], "openai/gpt-5.5");
  changed = send_json(port, "POST", "/v1/work-sessions/fix-login/reasoning-effort", {{"reasoning_effort", "ultra"}}, as());
  EXPECT_EQ(changed.json()["reasoning_effort"], "ultra");
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/work-sessions/fix-login/reasoning-effort", {{"reasoning_effort", "max"}}, as()), 422));
  EXPECT_EQ(send(port, "POST", "/v1/work-sessions/fix-login/reopen", as()).json()["status"], "active");

  // Uncommitted work is not thrown away unless forced.
  std::ofstream(tree / "wip.txt") << "work in progress\n";
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/work-sessions/fix-login?removeWorktree=true", as()), 409));
  EXPECT_TRUE(fs::exists(tree / "wip.txt"));
  EXPECT_EQ(send(port, "DELETE", "/v1/work-sessions/fix-login?removeWorktree=true&force=true", as()).status, 204u);
  EXPECT_FALSE(fs::exists(tree));
  // The worktree is gone by now, so git runs in the main repository. It prints nothing when no
  // branch matches, so the empty output shows that the branch was deleted too.
  EXPECT_EQ(run_git({"branch", "--list", "ws/fix-login"}, fs::path(made["repo"].get<std::string>())).output, "");
  EXPECT_TRUE(is_problem(get("/v1/work-sessions/fix-login"), 404));
  EXPECT_EQ(get("/v1/work-sessions").json()["sessions"].size(), 1u);

  // The slug is free again, for a session with a new identity.
  const json again = create("fix-login");
  EXPECT_NE(again["work_session_id"], made["work_session_id"]);
  EXPECT_FALSE(fs::exists(worktree(again) / "wip.txt"));
}

TEST_F(WorkSessions, TheWorktreeIsReadOnlyInsideItsRoot) {
  const json made = create("files");
  const fs::path tree = worktree(made);
  // Two levels up from trees/files is the directory that holds both the repository and the trees,
  // so this file lies outside the session's root. The two links below lead out of the root, one to
  // a file and one to a directory.
  const fs::path outside = tree.parent_path().parent_path() / "outside.txt";
  std::ofstream(outside) << "not the session's\n";
  fs::create_symlink(outside, tree / "leak.txt");
  fs::create_symlink("/etc", tree / "etc");

  const auto root = get("/v1/work-sessions/files/files");
  ASSERT_EQ(root.status, 200u) << root.body;
  const json listed = root.json();
  // Looking up a path that was not listed yields a null value, so the checks below fail on the
  // comparison instead of reading out of bounds.
  std::map<std::string, json> by_path;
  for (const auto& e : listed["entries"]) by_path[e["path"].get<std::string>()] = e;
  EXPECT_FALSE(by_path.contains(".git"));
  EXPECT_EQ(by_path["src"]["is_dir"], true);
  EXPECT_EQ(by_path["README.md"]["size_bytes"], fs::file_size(tree / "README.md"));
  EXPECT_EQ(get("/v1/work-sessions/files/files?path=src").json()["entries"][0]["path"], "src/greeting.test.ts");
  // The after path is itself left out of the page. Capitals sort before small letters by byte
  // value, which puts assets after README.md.
  EXPECT_EQ(get("/v1/work-sessions/files/files?limit=2&after=README.md").json()["entries"][0]["path"], "assets");

  // Paths that are absolute or climb upwards are invalid, 422; decoded, src%2F..%2F.. is src/../..
  // and leaves the root. Links leading out and .git get the same 404 as a missing file, so the
  // answer does not reveal that they exist. Listing and content must agree on every row.
  const std::vector<std::pair<std::string, unsigned>> refused = {
      {"..", 422},        {"%2Fetc", 422},        {"src%2F..%2F..", 422}, {"etc", 404},
      {"leak.txt", 404},  {".git", 404},          {"missing", 404},
  };
  for (const auto& [path, status] : refused) {
    EXPECT_TRUE(is_problem(get("/v1/work-sessions/files/files?path=" + path), status)) << path;
    EXPECT_TRUE(is_problem(get("/v1/work-sessions/files/files/content?path=" + path), status)) << path;
  }

  auto content = get("/v1/work-sessions/files/files/content?path=README.md");
  ASSERT_EQ(content.status, 200u);
  EXPECT_EQ(content.header("x-file-size"), std::to_string(fs::file_size(tree / "README.md")));
  EXPECT_EQ(content.header("x-file-truncated"), "false");
  EXPECT_EQ(content.header("x-file-binary"), "false");
  EXPECT_EQ(content.body.substr(0, 9), "# Greeter");
  content = get("/v1/work-sessions/files/files/content?path=README.md&max_bytes=5");
  // Five bytes of "# Greeter" are "# Gre". The truncated header is what tells a client that this
  // is not the whole file.
  EXPECT_EQ(content.body, "# Gre");
  EXPECT_EQ(content.header("x-file-truncated"), "true");
  content = get("/v1/work-sessions/files/files/content?path=assets%2Fpixel.png");
  EXPECT_EQ(content.header("x-file-binary"), "true");
  EXPECT_EQ(content.header("content-type"), "image/png");
  content = get("/v1/work-sessions/files/files/content?path=assets%2Flogo.svg");
  EXPECT_EQ(content.header("content-type"), "image/svg+xml");
  // An SVG can carry script, so it must be served with a sandbox policy in case a browser opens it
  // as a page.
  EXPECT_NE(content.header("content-security-policy").find("sandbox"), std::string::npos);
  // One byte more than 2 MiB, which is 2097152. A limit that is too large is refused, not quietly
  // lowered.
  EXPECT_TRUE(is_problem(get("/v1/work-sessions/files/files/content?path=README.md&max_bytes=2097153"), 422));

  // Uploads land under uploads/, in the order sent, and show in the changed list.
  const json files = json::array({{{"name", "../shot.png"}, {"mime", "image/png"}, {"data_b64", base64_encode("png")}},
                                  {{"name", "notes.txt"}, {"mime", "text/plain"}, {"data_b64", base64_encode("hello")}}});
  const auto uploaded = send_json(port, "POST", "/v1/work-sessions/files/files", {{"files", files}}, as());
  ASSERT_EQ(uploaded.status, 200u) << uploaded.body;
  // The directory part of a sent name is dropped, so "../shot.png" ends up as uploads/shot.png.
  EXPECT_EQ(uploaded.json()["written"], json::array({"uploads/shot.png", "uploads/notes.txt"}));
  EXPECT_FALSE(fs::exists(tree.parent_path() / "shot.png"));
  const json too_big = json::array({{{"name", "big.bin"}, {"mime", "application/octet-stream"},
                                     {"data_b64", base64_encode(std::string(17 * 1024 * 1024, 'x'))}}});
  // The file is 17 MiB before encoding and about a third larger as base64. Size has its own
  // status, 413, apart from the 422 used for invalid input.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/work-sessions/files/files", {{"files", too_big}}, as()), 413));

  std::ofstream(tree / "README.md", std::ios::app) << "more\n";
  fs::remove(tree / "package.json");
  // The changed list has to come from a comparison with git: package.json is no longer on disk, so
  // a plain directory listing could not show it as deleted.
  const json changed = get("/v1/work-sessions/files/files?changed=1").json();
  std::map<std::string, std::string> changes;
  for (const auto& e : changed["entries"]) {
    changes[e["path"].get<std::string>()] = e["change"].get<std::string>();
  }
  EXPECT_EQ(changes["README.md"], "modified");
  EXPECT_EQ(changes["package.json"], "deleted");
  EXPECT_EQ(changes["uploads/notes.txt"], "untracked");
  // The link is still named as a change, although asking for its path or content gives 404.
  EXPECT_EQ(changes["leak.txt"], "untracked");
}

TEST_F(WorkSessions, EventsArePagedAfterACursor) {
  const auto page = get("/v1/work-sessions/seeded-history/events?after_seq=14990&limit=5").json()["events"];
  ASSERT_EQ(page.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    // The cursor is exclusive: after 14990 with a limit of 5 come 14991 to 14995.
    EXPECT_EQ(page[i]["seq"], 14991 + static_cast<int>(i));
    // The payload is a string that itself holds JSON, so it needs a second parse. Its type must
    // agree with the kind stored beside it.
    const json payload = json::parse(page[i]["payload"].get<std::string>());
    EXPECT_EQ(page[i]["kind"], payload["type"]);
  }
  EXPECT_EQ(get("/v1/work-sessions/seeded-history/events?after_seq=14998").json()["events"].size(), 2u);
  // A cursor already at the head gives an empty page, not an error, so a client that is up to date
  // can keep asking.
  EXPECT_EQ(get("/v1/work-sessions/seeded-history/events?after_seq=15000").json()["events"].size(), 0u);
  EXPECT_EQ(get("/v1/work-sessions/seeded-history/events").json()["events"][0]["seq"], 1);
  for (const std::string bad : {"after_seq=-1", "after_seq=x", "limit=0", "limit=1001"}) {
    EXPECT_TRUE(is_problem(get("/v1/work-sessions/seeded-history/events?" + bad), 422)) << bad;
  }
}

TEST_F(WorkSessions, APurgeCutsTheStoredTranscriptAndNumberingGoesOn) {
  create("purged");
  play_turn("purged", "remember this");
  const json before = get("/v1/work-sessions/purged").json();
  // Kept from before the purge, because the purge must leave this number alone while it empties
  // the events.
  const std::int64_t head = before["head_seq"];
  ASSERT_GT(head, 0);
  EXPECT_FALSE(before.contains("transcript_purged_at"));

  ASSERT_EQ(control("purged", {{"action", "purge"}}).status, 200u);
  const json after = get("/v1/work-sessions/purged").json();
  EXPECT_EQ(after["head_seq"], head);
  EXPECT_TRUE(after["transcript_purged_at"].is_string());
  EXPECT_EQ(get("/v1/work-sessions/purged/events").json()["events"].size(), 0u);
  {
    // A client resuming from before the purge is told the head, and nothing is replayed.
    Socket s(port, channel("agent", "purged", "&after_seq=0"), protocols());
    ASSERT_TRUE(s.opened());
    const auto frames = s.read_until([](const Frame& f) { return is_control(f, "replay_done"); });
    EXPECT_EQ(frames.front().as_json()["head_seq"], head);
    // Just replay_start and replay_done, with no event between them.
    EXPECT_EQ(frames.size(), 2u);
  }

  // Later events count on from the old head, never reusing a number a client may hold.
  play_turn("purged", "and this");
  const auto events = get("/v1/work-sessions/purged/events").json()["events"];
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["seq"], head + 1);
}

TEST_F(WorkSessions, ChannelsTakeTheSameChecksAsEveryRoute) {
  const std::string agent = channel("agent", "seeded-history");
  // A page of another origin never gets the upgrade at all.
  Socket foreign(port, agent, protocols(), "https://evil.example");
  EXPECT_FALSE(foreign.opened());
  // Repeats the refused upgrade as a plain HTTP request, because Socket keeps only whether the
  // handshake worked, and the status and problem body need checking too.
  const auto refused = send(port, "GET", agent,
                            {{"Origin", "https://evil.example"}, {"Upgrade", "websocket"}, {"Connection", "Upgrade"},
                             {"Sec-WebSocket-Version", "13"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                             {"Sec-WebSocket-Protocol", protocols()}});
  EXPECT_TRUE(is_problem(refused, 403)) << refused.body;

  // In these cases the upgrade succeeds and the refusal follows as a close code, taken from the
  // range that WebSocket leaves to applications.
  struct Case {
    std::string name, target, protocols;
    int code;
  };
  // A missing, forged or misplaced token and a workspace the user does not belong to all close
  // with 4401. A session that is unknown or malformed closes with 4404, and only once the token
  // has been accepted.
  const std::vector<Case> cases = {
      {"no token", agent, "halcyr.term.v1", 4401},
      {"a forged token", agent, "halcyr.term.v1, bearer.not-a-token", 4401},
      {"the token in the query only", agent + "&access_token=" + user.token, "halcyr.term.v1", 4401},
      {"a workspace of someone else", "/v1/terminal/agent?session=seeded-history&workspace=ws_not_mine", protocols(), 4401},
      {"an unknown session", channel("agent", "no-such-session"), protocols(), 4404},
      {"a malformed session", channel("attach", "..%2F..%2Fetc"), protocols(), 4404},
      {"a shell without a token", channel("attach", "seeded-history"), "halcyr.term.v1", 4401},
  };
  for (const auto& c : cases) {
    // The Origin is the service's own address, so that check passes and each case fails for the
    // reason it names.
    Socket s(port, c.target, c.protocols, "http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(s.opened()) << c.name;
    // The read has to come before the code is checked, since close_code() is only filled in when a
    // read meets the close frame.
    EXPECT_FALSE(s.read()) << c.name;
    EXPECT_EQ(s.close_code(), c.code) << c.name;
  }
  Socket ok(port, agent + "&after_seq=14999", protocols(), "http://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(ok.opened());
  EXPECT_EQ(ok.protocol(), "halcyr.term.v1");
  // The same address without an upgrade answers 426, which tells the client to switch protocols.
  EXPECT_TRUE(is_problem(get(agent), 426));
}

TEST_F(WorkSessions, ReplayResumesAfterTheCursorAndLiveTurnsWorkInTheWorktree) {
  {
    Socket s(port, channel("agent", "seeded-history", "&after_seq=14990"), protocols());
    ASSERT_TRUE(s.opened());
    const auto frames = s.read_until([](const Frame& f) { return is_control(f, "replay_done"); });
    // One replay_start, the ten events 14991 to 15000, and one replay_done make twelve frames.
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames.front().as_json(), (json{{"t", "replay_start"}, {"head_seq", 15000}, {"after_seq", 14990}}));
    for (std::size_t i = 1; i <= 10; ++i) {
      const json f = frames[i].as_json();
      EXPECT_EQ(f["t"], "ev");
      EXPECT_EQ(f["seq"], 14990 + static_cast<int>(i));
      EXPECT_TRUE(f["e"].is_object());
    }
  }

  const json made = create("live-turn");
  // A new session has head 0, so its first event must be number 1.
  std::int64_t last_seq = 0;
  {
    Socket s(port, channel("agent", "live-turn"), protocols());
    ASSERT_TRUE(s.opened());
    s.read_until([](const Frame& f) { return is_control(f, "replay_done"); });
    s.send_text(R"({"t":"user","text":"Please note the login fix"})");
    const auto frames = s.read_until([](const Frame& f) {
      const json j = f.as_json();
      return j.value("t", "") == "ev" && j["e"].value("type", "") == "result";
    });
    std::string tool_output;
    for (const auto& f : frames) {
      const json j = f.as_json();
      ASSERT_EQ(j["t"], "ev");
      // Numbers must run on without a gap or a repeat, since a client uses the last one it saw as
      // its cursor for resuming.
      EXPECT_EQ(j["seq"], last_seq + 1);
      last_seq = j["seq"];
      // Only the first tool result is kept. The type is checked before the message is opened,
      // because other kinds of event need not have that shape.
      if (j["e"]["type"] == "user" && j["e"]["message"]["content"][0]["type"] == "tool_result" && tool_output.empty()) {
        tool_output = j["e"]["message"]["content"][0]["content"];
      }
    }
    // Git's short status starts with "## " and the branch name, so finding it shows that the tool
    // ran in this session's worktree.
    EXPECT_NE(tool_output.find("## ws/live-turn"), std::string::npos) << tool_output;
    // Usage is keyed by the model that create() asked for.
    EXPECT_TRUE(frames.back().as_json()["e"]["modelUsage"].contains("opus"));
  }
  std::ifstream notes(worktree(made) / "notes/requests.md");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(notes), {}).find("Please note the login fix"), std::string::npos);

  // Reconnecting after the cursor sends only what came after it.
  Socket again(port, channel("agent", "live-turn", "&after_seq=" + std::to_string(last_seq - 2)), protocols());
  ASSERT_TRUE(again.opened());
  const auto replay = again.read_until([](const Frame& f) { return is_control(f, "replay_done"); });
  // The cursor sits two events before the end, so the replay is the start marker, the last two
  // events and the done marker.
  ASSERT_EQ(replay.size(), 4u);
  EXPECT_EQ(replay[1].as_json()["seq"], last_seq - 1);
  EXPECT_EQ(replay[2].as_json()["seq"], last_seq);

  // The item dialect, an interrupt, a raw line and a refused turn.
  again.send_text(R"({"t":"user","text":"[items] check the branch"})");
  // The [items] prefix makes the turn speak another dialect, framed by turn_started and
  // turn_completed. Waiting for a result event here would not work as it does for the other turns.
  auto frames = again.read_until([](const Frame& f) { return f.as_json()["e"].value("type", "") == "turn_completed"; });
  EXPECT_EQ(frames.front().as_json()["e"]["type"], "turn_started");
  // A subagent's task events and nested work reach the channel within the turn.
  again.send_text(R"({"t":"user","text":"/agent explorer check the history"})");
  frames = again.read_until([](const Frame& f) { return f.as_json()["e"].value("type", "") == "result"; });
  std::vector<std::string> task_kinds;
  std::size_t nested = 0;
  for (const auto& f : frames) {
    const json e = f.as_json()["e"];
    // The order is checked as well as the kinds: one start, two progress reports, then the
    // notification. The nested events are counted separately, by the parent id they carry.
    if (e.value("subtype", "").starts_with("task_")) task_kinds.push_back(e["subtype"]);
    if (e.contains("parent_tool_use_id")) ++nested;
  }
  EXPECT_EQ(task_kinds, (std::vector<std::string>{"task_started", "task_progress", "task_progress", "task_notification"}));
  EXPECT_EQ(nested, 3u);
  again.send_text(R"({"t":"user","text":"a long job"})");
  // A user event shows that the turn is under way, so the interrupt has something to stop.
  again.read_until([](const Frame& f) { return f.as_json()["e"].value("type", "") == "user"; });
  again.send_text(R"({"t":"interrupt"})");
  again.read_until([](const Frame& f) { return f.as_json()["e"].value("subtype", "") == "turn_interrupted"; });

  ASSERT_EQ(control("live-turn", {{"action", "raw"}, {"line", "engine: not json"}}).status, 200u);
  // Compares the raw bytes, because this line is passed on unwrapped and cannot be parsed as JSON.
  again.read_until([](const Frame& f) { return f.data == "engine: not json"; });
  ASSERT_EQ(control("live-turn", {{"action", "refuse"}, {"reason", "restarting"}}).status, 200u);
  // Read before the message is sent, to show afterwards that a refused turn adds nothing to the
  // transcript. The refusal hands the text back instead, in a bare message without the usual ev
  // wrapper.
  const auto head = get("/v1/work-sessions/live-turn").json()["head_seq"];
  again.send_text(R"({"t":"user","text":"are you there"})");
  frames = again.read_until([](const Frame& f) { return f.as_json().value("subtype", "") == "send_refused"; });
  EXPECT_EQ(frames.back().as_json(), (json{{"type", "system"}, {"subtype", "send_refused"}, {"reason", "restarting"}, {"text", "are you there"}}));
  EXPECT_EQ(get("/v1/work-sessions/live-turn").json()["head_seq"], head);

  // A dropped socket ends without a close frame.
  ASSERT_EQ(control("live-turn", {{"action", "drop"}, {"channel", "agent"}}).status, 200u);
  EXPECT_FALSE(again.read());
  EXPECT_EQ(again.close_code(), 0);
}

TEST_F(WorkSessions, TheAttachChannelIsARealShellInTheWorktree) {
  ::setenv("HALCYR_PROBE_SECRET", "must-not-leak", 1);
  // A second service is needed because the fixture's own was started before the variable was set.
  // This one starts with the variable in its environment, so a shell that simply inherited that
  // environment would print it.
  Devservice probed{{"--memory", "--test-controls"}};
  ::unsetenv("HALCYR_PROBE_SECRET");
  const unsigned short p = probed.port();
  const SignedIn me = sign_in(p, "shell@example.com");
  // Written out in full because create() and as() are tied to the fixture's service and its user.
  const auto made = send_json(p, "POST", "/v1/work-sessions", {{"slug", "shell"}},
                              bearer(me.token, {{"X-Halcyr-Workspace", kWorkspace}}));
  ASSERT_EQ(made.status, 201u) << made.body;
  const std::string target = "/v1/terminal/attach?session=shell&workspace=" + std::string(kWorkspace);
  const std::string offered = "halcyr.term.v1, bearer." + me.token;

  Socket first(p, target, offered);
  ASSERT_TRUE(first.opened());
  first.read_until([](const Frame& f) { return f.text && f.as_json() == json{{"t", "info"}, {"attached", 1}}; });
  first.send_text(R"({"t":"resize","rows":40,"cols":100})");
  std::string output;
  // Collects binary output across frames, since the awaited text may be split between two of them.
  // The output is shared by reference and keeps growing, while each predicate holds its own copy
  // of the text it seeks.
  auto until_output = [&](const std::string& needle) {
    return [&output, needle](const Frame& f) {
      if (!f.text) output += f.data;
      return output.find(needle) != std::string::npos;
    };
  };
  first.send_binary("git status; stty size; echo env-$HALCYR_PROBE_SECRET-$TERM-end\n");
  // The terminal echoes the typed command with its variable names unexpanded, so only the real
  // output can match. The empty space between the two dashes shows that the probe is unset. This
  // is the last of the three commands, so the output of the other two has arrived by then.
  first.read_until(until_output("env--xterm-256color-end"));
  EXPECT_NE(output.find("On branch ws/shell"), std::string::npos) << output;
  // stty prints rows before columns, matching the resize to 40 by 100 sent above.
  EXPECT_NE(output.find("40 100"), std::string::npos) << output;
  EXPECT_EQ(output.find("must-not-leak"), std::string::npos);

  {
    // Leaving this block destroys the socket without a close handshake, and the service must still
    // notice and count back down to one.
    Socket second(p, target, offered);
    ASSERT_TRUE(second.opened());
    first.read_until([](const Frame& f) { return f.text && f.as_json() == json{{"t", "info"}, {"attached", 2}}; });
  }
  first.read_until([](const Frame& f) { return f.text && f.as_json() == json{{"t", "info"}, {"attached", 1}}; });

  first.send_binary("exit 3\n");
  first.read_until([](const Frame& f) { return f.text && f.as_json() == json{{"t", "exit"}, {"code", 3}}; });
  EXPECT_FALSE(first.read());
  // 1000 is the normal close code: a shell that exits, even with status 3, ends the channel in
  // good order after reporting its code.
  EXPECT_EQ(first.close_code(), 1000);
  EXPECT_EQ(send(p, "GET", "/v1/work-sessions/shell", bearer(me.token, {{"X-Halcyr-Workspace", kWorkspace}})).json()["attached"], 0);
}

TEST_F(WorkSessions, CloseAndFinishCommitsOpensAMergeRequestPublishesAndTearsDown) {
  const json made = create("closing");
  const fs::path tree = worktree(made);
  // The turn writes notes/requests.md, which gives the close one uncommitted file to commit and
  // publish.
  play_turn("closing", "Record the close");
  const std::string one = "/v1/work-sessions/closing";

  // There is nothing to cancel before a close is requested, so this is a conflict. After a real
  // cancel the field is absent, not set to some idle value.
  EXPECT_TRUE(is_problem(send(port, "POST", one + "/close/cancel", as()), 409));
  EXPECT_EQ(send(port, "POST", one + "/close", as()).json()["close_state"], "requested");
  const json cancelled = send(port, "POST", one + "/close/cancel", as()).json();
  EXPECT_FALSE(cancelled.contains("close_state"));

  EXPECT_EQ(send(port, "POST", one + "/close", as()).json()["close_state"], "requested");
  // Each 1500 ms takes the close one state further: requested, finishing_turn, committing,
  // opening_mrs, publishing, teardown, gone.
  advance(1500);
  EXPECT_EQ(get(one).json()["close_state"], "finishing_turn");
  // Two steps at once, which passes over committing; its outcome is read from close_meta instead.
  advance(3000);
  json record = get(one).json();
  EXPECT_EQ(record["close_state"], "opening_mrs");
  EXPECT_EQ(record["close_meta"]["steps"]["committing"]["files_committed"], 1);
  EXPECT_EQ(record["close_meta"]["steps"]["committing"]["repos"][0]["pushed"], true);
  // By now the work is committed and pushed, and a close can no longer be cancelled.
  EXPECT_TRUE(is_problem(send(port, "POST", one + "/close/cancel", as()), 409));
  advance(1500);
  record = get(one).json();
  EXPECT_EQ(record["close_state"], "publishing");
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(record["close_meta"]["merge_requests"]["greeter"]["url"].get<std::string>().rfind("https://", 0), 0u);
  advance(1500);
  record = get(one).json();
  EXPECT_EQ(record["close_state"], "teardown");
  EXPECT_EQ(record["close_meta"]["published"]["notes/requests.md"]["status"], "published");
  // The teardown state comes before the removal itself, so the files must still be there until the
  // next step.
  EXPECT_TRUE(fs::exists(tree));
  advance(1500);
  EXPECT_TRUE(is_problem(get(one), 404));
  EXPECT_FALSE(fs::exists(tree));
  const fs::path repo(made["repo"].get<std::string>());
  // Unlike a forced discard, a finished close keeps the branch, so the commit can be read from the
  // main repository after the worktree is gone.
  EXPECT_EQ(run_git({"log", "-1", "--format=%s", "ws/closing"}, repo).output, "Finish closing\n");
  EXPECT_EQ(run_git({"show", "ws/closing:notes/requests.md"}, repo).output, "- Record the close\n");

  // A close made to stop leaves everything in place and can be retried.
  const json failing = create("failing");
  std::ofstream(worktree(failing) / "wip.txt") << "keep me\n";
  ASSERT_EQ(control("failing", {{"action", "fail-close"}, {"step", "committing"}}).status, 200u);
  send(port, "POST", "/v1/work-sessions/failing/close", as());
  // Far more than the 9000 ms a full close takes, so the close has to stay in its error state and
  // not move on with time.
  advance(60000);
  record = get("/v1/work-sessions/failing").json();
  EXPECT_EQ(record["close_state"], "error");
  EXPECT_EQ(record["close_meta"]["failed_step"], "committing");
  EXPECT_TRUE(fs::exists(worktree(failing) / "wip.txt"));
  EXPECT_EQ(send(port, "POST", "/v1/work-sessions/failing/close", as()).json()["close_state"], "requested");
}

TEST_F(WorkSessions, DispatchTrackerTimelineAndSearch) {
  create("parent");
  // The tracker does not exist until the first turn, whose text then becomes its goal.
  EXPECT_TRUE(is_problem(get("/v1/work-sessions/parent/tracker"), 404));
  play_turn("parent", "Make the greeting polite");

  const json tracker = get("/v1/work-sessions/parent/tracker").json();
  EXPECT_EQ(tracker["has_tracker"], true);
  EXPECT_EQ(tracker["goal"], "Make the greeting polite");
  EXPECT_EQ(tracker["plan"]["steps"].size(), 3u);
  const auto note = send_json(port, "POST", "/v1/work-sessions/parent/tracker/notes", {{"note", "greets twice"}}, as());
  ASSERT_EQ(note.status, 201u) << note.body;
  EXPECT_EQ(note.json()["status"], "formulating");
  // The note comes back as a scenario, with its text as the title.
  EXPECT_EQ(get("/v1/work-sessions/parent/tracker").json()["scenarios"][0]["title"], "greets twice");

  const auto spawned = send_json(port, "POST", "/v1/work-sessions/parent/dispatch", {{"task", "write the tests"}}, as());
  ASSERT_EQ(spawned.status, 201u) << spawned.body;
  const json child = spawned.json();
  // The child's slug is built from the parent's, with a number for the dispatch: parent, then
  // -bg-1.
  EXPECT_EQ(child["slug"], "parent-bg-1");
  EXPECT_EQ(child["origin"], "dispatch");
  EXPECT_EQ(child["dispatch_task"], "write the tests");
  const json graph = get("/v1/work-sessions/parent/graph").json();
  EXPECT_EQ(graph["base"], "main");
  ASSERT_EQ(graph["children"].size(), 1u);
  EXPECT_EQ(graph["children"][0]["slug"], "parent-bg-1");
  EXPECT_EQ(graph["branches"][0]["name"], "ws/parent");
  EXPECT_EQ(graph["branches"][0]["current"], true);
  EXPECT_EQ(graph["branches"][1]["name"], "ws/parent-bg-1");
  EXPECT_EQ(get("/v1/work-sessions/parent/branches").json()["branches"].size(), 2u);
  // The child plays its task as its first turn.
  Socket s(port, channel("agent", "parent-bg-1"), protocols());
  ASSERT_TRUE(s.opened());
  // The first turn may have begun before this socket opened, so its event can come from the replay
  // or live. The predicate accepts both, and turns away the replay markers before reaching for e,
  // which they lack.
  s.read_until([](const Frame& f) {
    const json j = f.as_json();
    if (j.value("t", "") != "ev") return false;
    const json& e = j["e"];
    return e.value("type", "") == "user" && e["message"]["content"][0].value("text", "") == "write the tests";
  });

  // The timeline pages the user's requests, newest first.
  std::int64_t before = 0;
  std::vector<std::int64_t> seqs;
  for (int page = 0; page < 2; ++page) {
    // A before of 0 stands for the first page and leaves the parameter out. After that, each page
    // hands over the number of its last entry as the next cursor.
    const json t = get("/v1/work-sessions/seeded-history/timeline?limit=3" + (before ? "&before_seq=" + std::to_string(before) : std::string())).json();
    ASSERT_EQ(t["entries"].size(), 3u);
    for (const auto& e : t["entries"]) {
      EXPECT_EQ(e["source"], "user");
      seqs.push_back(e["seq"]);
    }
    before = t["next_before_seq"];
    EXPECT_EQ(before, seqs.back());
  }
  // Reading backwards must give rising numbers, so the list runs newest first. This check would
  // let equal neighbours pass, so the set below also makes sure that no entry appears on both
  // pages.
  EXPECT_TRUE(std::is_sorted(seqs.rbegin(), seqs.rend()));
  EXPECT_EQ(std::set<std::int64_t>(seqs.begin(), seqs.end()).size(), seqs.size());

  // The query decodes to "(TURN 7)" and must find "(turn 7)", so exact mode ignores case. The
  // closing bracket keeps it from matching turns such as 70 or 71.
  const json exact = get("/v1/work-sessions/seeded-history/search?query=%28TURN%207%29&mode=exact").json()["hits"];
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0]["matched"], "dialogue");
  EXPECT_NE(exact[0]["snippet"].get<std::string>().find("(turn 7)"), std::string::npos);
  const json semantic = get("/v1/work-sessions/seeded-history/search?query=release%20notes%20please&mode=semantic&limit=3").json()["hits"];
  ASSERT_EQ(semantic.size(), 3u);
  EXPECT_EQ(semantic[0]["matched"], "semantic");
  EXPECT_NE(semantic[0]["snippet"].get<std::string>().find("release notes"), std::string::npos);
  EXPECT_TRUE(is_problem(get("/v1/work-sessions/seeded-history/search?query=&mode=exact"), 422));
}

}  // namespace
}  // namespace halcyr::testing
