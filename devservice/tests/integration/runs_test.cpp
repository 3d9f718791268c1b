// Runs over real sockets: creation and its idempotency, approvals, cancel,
// delete, the event stream (resume with Last-Event-ID, keep-alives, the slow
// reader bound, faults) and access checks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct Event {
  std::string id, type, data;
};

// A reader of one event stream over a raw socket: decodes the chunked body
// and the events in it.
class EventReader {
 public:
  EventReader(unsigned short port, const std::string& path, const Headers& headers,
              int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    timeval tv{0, 200 * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAccept: text/event-stream\r\n";
    for (const auto& [k, v] : headers) request += k + ": " + v + "\r\n";
    request += "\r\n";
    ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
  }
  ~EventReader() { ::close(fd_); }

  // Reads until `done` holds, the stream ends or `timeout` passes.
  bool read_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (ended || cut || std::chrono::steady_clock::now() > until) return done();
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) {
        cut = !ended;
      } else if (n > 0) {
        feed(std::string(buf, static_cast<std::size_t>(n)));
      }
    }
    return true;
  }
  bool read_events(std::size_t count, std::chrono::milliseconds timeout = 5s) {
    return read_until([&] { return events.size() >= count; }, timeout);
  }
  bool read_to_end(std::chrono::milliseconds timeout = 10s) {
    return read_until([&] { return ended || cut; }, timeout);
  }
  std::int64_t last_id() const { return events.empty() ? 0 : std::stoll(events.back().id); }

  unsigned status = 0;
  std::string head;
  std::vector<Event> events;
  std::vector<std::string> comments;
  std::size_t chunks = 0;
  bool ended = false;  // the last chunk arrived
  bool cut = false;    // closed without it

 private:
  void feed(const std::string& bytes) {
    raw_ += bytes;
    if (status == 0) {
      const auto end = raw_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      head = raw_.substr(0, end);
      status = static_cast<unsigned>(std::stoi(head.substr(9, 3)));
      raw_.erase(0, end + 4);
    }
    while (true) {  // chunks
      const auto line_end = raw_.find("\r\n");
      if (line_end == std::string::npos) return;
      const std::size_t size = std::stoul(raw_.substr(0, line_end), nullptr, 16);
      if (raw_.size() < line_end + 2 + size + 2) return;
      if (size == 0) {
        ended = true;
        return;
      }
      ++chunks;
      text_ += raw_.substr(line_end + 2, size);
      raw_.erase(0, line_end + 2 + size + 2);
      parse();
    }
  }
  void parse() {
    std::string normal;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') continue;
      normal += text_[i];
    }
    if (!normal.empty() && normal.back() == '\r') return;  // wait for the LF
    text_ = normal;
    std::size_t blank;
    while ((blank = text_.find("\n\n")) != std::string::npos) {
      const std::string block = text_.substr(0, blank);
      text_.erase(0, blank + 2);
      Event e;
      std::size_t start = 0;
      bool any = false;
      while (start <= block.size()) {
        auto end = block.find('\n', start);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (line[0] == ':') {
          comments.push_back(line);
          continue;
        }
        const auto colon = line.find(':');
        const std::string field = line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        any = true;
        if (field == "id") e.id = value;
        if (field == "event") e.type = value;
        if (field == "data") e.data += value;
      }
      if (any) events.push_back(e);
    }
  }

  int fd_ = -1;
  std::string raw_, text_;
};

class Runs : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "runs@example.com");

  void controls(const json& body) {
    const auto a = send_json(port, "POST", "/_dev/runs", body);
    ASSERT_EQ(a.status, 200u) << a.body;
  }
  void move_clock(long long ms) {
    ASSERT_EQ(send_json(port, "POST", "/_dev/clock", {{"advance_ms", ms}}).status, 200u);
  }
  Answer create(const json& body, const std::string& key, const SignedIn* who = nullptr) {
    return send_json(port, "POST", "/v1/runs", body, bearer((who ? *who : user).token, {{"Idempotency-Key", key}}));
  }
  std::string start(const json& body = {{"task", "Check the handlers"}}) {
    const auto a = create(body, "key-" + std::to_string(++keys_));
    EXPECT_EQ(a.status, 201u) << a.body;
    return a.json().value("run_id", "");
  }
  json get(const std::string& path) {
    const auto a = send(port, "GET", path, bearer(user.token));
    EXPECT_EQ(a.status, 200u) << path << " " << a.body;
    return a.json();
  }
  int keys_ = 0;
};

TEST_F(Runs, CreateIsIdempotentPerKeyAndRefusesAnotherBodyUnderTheSameKey) {
  const json body = {{"task", "Write the release notes"}, {"project", "kestrow"}};
  const auto first = create(body, "k-1");
  ASSERT_EQ(first.status, 201u) << first.body;
  const std::string id = first.json()["run_id"];
  EXPECT_EQ(first.json()["status"], "pending");

  const auto repeat = create(body, "k-1");
  EXPECT_EQ(repeat.status, 200u);
  EXPECT_EQ(repeat.json()["run_id"], id);

  const auto other_body = create({{"task", "Something else"}}, "k-1");
  EXPECT_TRUE(is_problem(other_body, 422));

  const auto missing_key = send_json(port, "POST", "/v1/runs", body, bearer(user.token));
  EXPECT_TRUE(is_problem(missing_key, 400));
  EXPECT_TRUE(is_problem(create(json::object(), "k-2"), 422));
  EXPECT_TRUE(is_problem(create({{"flow_id", "flow-none"}}, "k-3"), 422));

  // A second key is a second run; the list holds both, newest first, in pages.
  const auto second = create(body, "k-4");
  ASSERT_EQ(second.status, 201u);
  const json page = get("/v1/runs?limit=1");
  ASSERT_EQ(page["runs"].size(), 1u);
  EXPECT_EQ(page["runs"][0]["id"], second.json()["run_id"]);
  EXPECT_EQ(page["runs"][0]["project"], "kestrow");
  const json next = get("/v1/runs?limit=1&after=" + page["next_cursor"].get<std::string>());
  ASSERT_EQ(next["runs"].size(), 1u);
  EXPECT_EQ(next["runs"][0]["id"], id);
  EXPECT_EQ(next["next_cursor"], "");
  EXPECT_EQ(get("/v1/runs?project=other")["runs"].size(), 0u);
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs?after=zz", bearer(user.token)), 400));
}

TEST_F(Runs, StagesPlayOnTheServiceClockAndPauseAtTheGateUntilDecided) {
  const std::string id = start();
  EXPECT_EQ(get("/v1/runs/" + id)["status"], "pending");
  move_clock(60 * 60 * 1000);  // far enough for every beat before the gate
  json record = get("/v1/runs/" + id);
  EXPECT_EQ(record["status"], "paused_for_approval");
  EXPECT_EQ(record["current_node"], "implement");
  ASSERT_EQ(record["approvals"].size(), 1u);
  EXPECT_EQ(record["approvals"][0],
            (json{{"node_id", "implement"}, {"risk_class", "repo_write"}, {"options", {"approve", "reject", "edit"}}}));
  EXPECT_EQ(record["step_done"], 2);
  const json trace = get("/v1/runs/" + id + "/trace");
  ASSERT_EQ(trace["steps"].size(), 4u);
  EXPECT_EQ(trace["steps"][0]["status"], "completed");
  EXPECT_EQ(trace["steps"][2]["status"], "blocked");
  EXPECT_EQ(trace["steps"][3]["status"], "queued");

  const std::string approval = "/v1/runs/" + id + "/approvals/implement";
  const auto refused = send_json(port, "POST", approval, {{"decision", "merge"}}, bearer(user.token));
  ASSERT_TRUE(is_problem(refused, 422));
  EXPECT_NE(refused.json()["errors"][0]["msg"].get<std::string>().find("approve, reject, edit"), std::string::npos);
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/runs/" + id + "/approvals/review", {{"decision", "approve"}}, bearer(user.token)), 409));

  const auto ok = send_json(port, "POST", approval, {{"decision", "approve"}, {"reason", " fine "}}, bearer(user.token));
  ASSERT_EQ(ok.status, 200u) << ok.body;
  EXPECT_EQ(ok.json()["status"], "resuming");
  move_clock(60 * 60 * 1000);
  record = get("/v1/runs/" + id);
  EXPECT_EQ(record["status"], "completed");
  EXPECT_EQ(record["approvals"].size(), 0u);
  EXPECT_EQ(record["step_done"], 4);
  EXPECT_EQ(record["composite_score"], 0.87);

  const json artifacts = get("/v1/runs/" + id + "/artifacts");
  EXPECT_EQ(artifacts["produced"], 6);
  std::string html_file;
  for (const auto& a : artifacts["artifacts"]) {
    if (a["kind"] == "html") html_file = a["file"];
  }
  ASSERT_EQ(html_file, "site/preview.html");
  const auto file = send(port, "GET", "/v1/runs/" + id + "/artifacts/site%2Fpreview.html", bearer(user.token));
  ASSERT_EQ(file.status, 200u);
  EXPECT_NE(file.body.find("<script>"), std::string::npos);
  EXPECT_TRUE(file.header("content-security-policy").starts_with("sandbox"));
  EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id + "/artifacts/site%2Fnone.html", bearer(user.token)), 404));
}

TEST_F(Runs, RejectEndsPartialCancelStopsAndDeleteForgets) {
  const std::string rejected = start();
  move_clock(60 * 60 * 1000);
  ASSERT_EQ(send_json(port, "POST", "/v1/runs/" + rejected + "/approvals/implement", {{"decision", "reject"}}, bearer(user.token)).status, 200u);
  EXPECT_EQ(get("/v1/runs/" + rejected)["status"], "completed_partial");

  const std::string cancelled = start();
  const auto c = send_json(port, "POST", "/v1/runs/" + cancelled + "/cancel", json::object(), bearer(user.token));
  ASSERT_EQ(c.status, 200u) << c.body;
  EXPECT_EQ(c.json()["status"], "cancelled");
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/runs/" + cancelled + "/cancel", json::object(), bearer(user.token)), 409));
  move_clock(60 * 60 * 1000);
  EXPECT_EQ(get("/v1/runs/" + cancelled)["status"], "cancelled");

  const std::string failing = start({{"task", "Break it #fail"}});
  move_clock(60 * 60 * 1000);
  const json failed = get("/v1/runs/" + failing);
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_NE(failed["error"].get<std::string>().find("design"), std::string::npos);

  EXPECT_EQ(send(port, "DELETE", "/v1/runs/" + cancelled, bearer(user.token)).status, 204u);
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + cancelled, bearer(user.token)), 404));
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/runs/" + cancelled, bearer(user.token)), 404));
}

TEST_F(Runs, AnotherAccountOrWorkspaceCannotSeeOrTouchTheRun) {
  const std::string id = start();
  const SignedIn other = sign_in(port, "other@example.com");
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/v1/runs/" + id},
           {"GET", "/v1/runs/" + id + "/trace"},
           {"GET", "/v1/runs/" + id + "/artifacts"},
           {"GET", "/v1/runs/" + id + "/events"},
           {"POST", "/v1/runs/" + id + "/cancel"},
           {"DELETE", "/v1/runs/" + id}}) {
    const auto a = method == "POST" ? send_json(port, method, path, json::object(), bearer(other.token))
                                    : send(port, method, path, bearer(other.token));
    EXPECT_TRUE(is_problem(a, 404)) << method << " " << path;
  }
  EXPECT_EQ(send(port, "GET", "/v1/runs", bearer(other.token)).json()["runs"].size(), 0u);
  // Another workspace of the same account does not hold it; a foreign one is refused.
  const json mine = get("/v1/workspaces")["workspaces"];
  ASSERT_GE(mine.size(), 2u);
  const std::string second = mine[1]["workspace_id"];
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id, bearer(user.token, {{"X-Halcyr-Workspace", second}})), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id + "/events", bearer(user.token, {{"X-Halcyr-Workspace", "ws_not_mine"}})), 403));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id + "/events"), 401));
  // The stream and the writes take the same guard as every route.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id + "/events", bearer(user.token, {{"Host", "evil.example"}})), 421));
  const Headers foreign = bearer(user.token, {{"Origin", "http://evil.example"}, {"Idempotency-Key", "k-evil"}});
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/runs", {{"task", "x"}}, foreign), 403));
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/runs/" + id + "/cancel", json::object(), foreign), 403));
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/runs/" + id, foreign), 403));
  EXPECT_EQ(get("/v1/runs/" + id)["status"], "pending");
}

TEST_F(Runs, TheStreamReplaysFollowsAndEndsCleanlyWithIncreasingIds) {
  controls({{"step_ms", 5}});
  const std::string id = start({{"task", "t"}, {"stages", {{{"title", "One"}}, {{"title", "Two"}}}}});
  EventReader reader(port, "/v1/runs/" + id + "/events", bearer(user.token));
  ASSERT_TRUE(reader.read_to_end());
  EXPECT_EQ(reader.status, 200u);
  EXPECT_NE(reader.head.find("text/event-stream"), std::string::npos);
  EXPECT_TRUE(reader.ended);
  ASSERT_GT(reader.events.size(), 20u);
  for (std::size_t i = 0; i < reader.events.size(); ++i) {
    EXPECT_EQ(reader.events[i].id, std::to_string(i + 1));
    EXPECT_NO_THROW((void)json::parse(reader.events[i].data));
  }
  EXPECT_EQ(reader.events.front().type, "step.started");
  EXPECT_EQ(reader.events.back().type, "run.completed");
}

TEST_F(Runs, LastEventIdResumesExactlyAcrossDroppedStreams) {
  controls({{"step_ms", 5}, {"drop_after_events", 7}});
  const std::string id = start({{"task", "t"}, {"stages", {{{"title", "One"}}, {{"title", "Two"}}, {{"title", "Three"}}}}});
  std::vector<Event> all;
  std::int64_t last = 0;
  int connections = 0;
  while (connections < 100) {
    ++connections;
    Headers h = bearer(user.token);
    if (last > 0) h.push_back({"Last-Event-ID", std::to_string(last)});
    EventReader reader(port, "/v1/runs/" + id + "/events", h);
    ASSERT_TRUE(reader.read_to_end());
    all.insert(all.end(), reader.events.begin(), reader.events.end());
    if (!reader.events.empty()) last = reader.last_id();
    if (reader.ended) break;
    EXPECT_TRUE(reader.cut);
    EXPECT_EQ(reader.events.size(), 7u);
  }
  EXPECT_GT(connections, 3);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].id, std::to_string(i + 1));
  EXPECT_EQ(all.back().type, "run.completed");

  // A reader that already has everything gets a clean end at once; a bad id is refused.
  EventReader done(port, "/v1/runs/" + id + "/events", bearer(user.token, {{"Last-Event-ID", std::to_string(last)}}));
  ASSERT_TRUE(done.read_to_end());
  EXPECT_TRUE(done.ended);
  EXPECT_TRUE(done.events.empty());
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + id + "/events", bearer(user.token, {{"Last-Event-ID", "x1"}})), 400));
}

TEST_F(Runs, AQuietStreamSendsKeepAlivesAndIsNotCutWhileTheRunWaits) {
  controls({{"step_ms", 5}, {"keepalive_ms", 50}});
  const std::string id = start();  // pauses at the gate of its third stage
  EventReader reader(port, "/v1/runs/" + id + "/events", bearer(user.token));
  ASSERT_TRUE(reader.read_until([&] { return !reader.events.empty() && reader.events.back().type == "run.paused_for_approval"; }));
  const std::size_t before = reader.comments.size();
  ASSERT_TRUE(reader.read_until([&] { return reader.comments.size() >= before + 3; }, 3s));
  EXPECT_EQ(reader.comments.back(), ": keep-alive");
  EXPECT_FALSE(reader.cut || reader.ended);

  // Deciding lets the same stream carry on to the end.
  ASSERT_EQ(send_json(port, "POST", "/v1/runs/" + id + "/approvals/implement", {{"decision", "approve"}}, bearer(user.token)).status, 200u);
  ASSERT_TRUE(reader.read_to_end());
  EXPECT_TRUE(reader.ended);
  EXPECT_EQ(reader.events.back().type, "run.completed");
}

TEST_F(Runs, ASlowReaderGetsEverythingLaterWhileWhatWaitsStaysBounded) {
  controls({{"step_ms", 1}, {"buffer_limit_bytes", 4096}, {"repeat_ids", true}});
  json stages = json::array();
  for (int i = 0; i < 24; ++i) stages.push_back({{"title", "Stage " + std::to_string(i)}});
  const std::string id = start({{"task", "t"}, {"stages", stages}});
  move_clock(60 * 60 * 1000);  // every event is due at once: far more than the bound
  EventReader slow(port, "/v1/runs/" + id + "/events", bearer(user.token), 2048);
  std::this_thread::sleep_for(1500ms);  // reads nothing meanwhile
  ASSERT_TRUE(slow.read_to_end(20s));
  EXPECT_TRUE(slow.ended) << "the slow reader was cut instead of paced";
  ASSERT_FALSE(slow.events.empty());
  std::int64_t expected = 1;
  for (std::size_t i = 0; i < slow.events.size(); i += 2) {  // every event comes twice
    ASSERT_EQ(slow.events[i].id, std::to_string(expected));
    ASSERT_EQ(slow.events[i + 1].id, std::to_string(expected));
    ++expected;
  }
  EXPECT_EQ(slow.events.back().type, "run.completed");
  EXPECT_EQ(service.stderr_text().find("cutting it"), std::string::npos);
}

TEST_F(Runs, TestControlsSplitRepeatAddNoiseDropAndForceStatuses) {
  controls({{"step_ms", 5}, {"split", true}, {"repeat_ids", true}, {"noise", true}});
  const std::string id = start({{"task", "t"}, {"stages", {{{"title", "One"}}}}});
  EventReader reader(port, "/v1/runs/" + id + "/events", bearer(user.token));
  ASSERT_TRUE(reader.read_to_end(20s));
  EXPECT_TRUE(reader.ended);
  std::size_t known = 0, repeats = 0, without_id = 0;
  std::string previous;
  for (const auto& e : reader.events) {
    if (e.id.empty() && !e.type.empty()) ++without_id;  // not the retry-and-comment block
    if (e.type == "run.rehearsed" || e.id.empty()) continue;
    if (!json::accept(e.data)) continue;
    if (e.id == previous) ++repeats;
    else ++known;
    previous = e.id;
  }
  EXPECT_EQ(repeats, known);
  EXPECT_EQ(without_id, known);
  EXPECT_GT(reader.chunks, reader.events.size());  // pieces, not whole events

  controls({{"split", false}, {"repeat_ids", false}, {"noise", false}, {"step_ms", 100000}});
  const std::string live = start();
  EventReader follower(port, "/v1/runs/" + live + "/events", bearer(user.token));
  ASSERT_TRUE(follower.read_until([&] { return follower.status != 0; }));
  const auto dropped = send_json(port, "POST", "/_dev/runs/" + live + "/drop", json::object());
  ASSERT_EQ(dropped.status, 200u);
  EXPECT_EQ(dropped.json()["dropped"], 1);
  ASSERT_TRUE(follower.read_to_end());
  EXPECT_TRUE(follower.cut);

  for (const std::string status : {"paused", "paused_for_validation", "blocked", "orphaned", "aborted"}) {
    const std::string run = start();
    const auto a = send_json(port, "POST", "/_dev/runs/" + run + "/status", {{"status", status}});
    ASSERT_EQ(a.status, 200u) << a.body;
    EXPECT_EQ(get("/v1/runs/" + run)["status"], status);
  }
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/runs/" + live + "/status", {{"status", "sleeping"}}), 422));

  // Refusing connects is a fault on the stream's route.
  ASSERT_EQ(send_json(port, "POST", "/_dev/faults", {{"path", "/v1/runs/{run_id}/events"}, {"status", 503}, {"times", 1}}).status, 201u);
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/runs/" + live + "/events", bearer(user.token)), 503));
}

TEST_F(Runs, AFlowRunTakesItsStagesFromTheFlow) {
  const json flow = get("/v1/flows/flow-drift-review");
  EXPECT_EQ(flow["title"], "Drift review");
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/flows/none", bearer(user.token)), 404));
  const std::string id = start({{"flow_id", "flow-drift-review"}});
  const json trace = get("/v1/runs/" + id + "/trace");
  ASSERT_EQ(trace["steps"].size(), 3u);
  EXPECT_EQ(trace["steps"][2]["action"], "flow:n3");
  EXPECT_EQ(trace["steps"][2]["routed_to"], "go-code-reviewer");
  const json record = get("/v1/runs/" + id);
  EXPECT_EQ(record["flow_id"], "flow-drift-review");
  EXPECT_EQ(record["flow_title"], "Drift review");
}

}  // namespace
}  // namespace halcyr::testing
