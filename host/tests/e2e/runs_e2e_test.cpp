// End to end in the real window: a run followed live in the console, its approval decided,
// another run cancelled, and an artifact file downloaded into the Downloads folder (twice: the
// second is numbered) and opened in place.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RunsHostTest : public ServiceHostTest {
 protected:
  // The pacing is posted back to 400 ms steps before the base TearDown, because that one stops the
  // service. The answer is not checked: with no service to reach, control only returns status 0.
  void TearDown() override {
    control("POST", "/_dev/runs",
            R"({"step_ms": 400, "keepalive_ms": 15000, "drop_after_events": null, "split": false,
                "repeat_ids": false, "noise": false})");
    ServiceHostTest::TearDown();
  }

  /// Starts a four-stage run with the signed-in page's token, as the task launcher does; `gate`
  /// puts an approval on the third stage. Returns the run id ("" on failure, with a failure).
  std::string startRun(const std::string& gate = "") {
    json stages = json::array();
    const std::pair<const char*, const char*> plan[] = {{"Intake", "personal-secretary"},
                                                        {"Design", "briefwarden"},
                                                        {"Implement", "frontend-engineer"},
                                                        {"Review", "go-code-reviewer"}};
    for (const auto& [title, agent] : plan) {
      json stage = {{"title", title}, {"agent_id", agent}, {"brief", "Do the stage."}};
      // Without a gate the key is left out altogether. With "repo_write" the third stage, and no
      // other, carries "gate": "repo_write".
      if (!gate.empty() && std::string(title) == "Implement") stage["gate"] = gate;
      stages.push_back(stage);
    }
    // json::array() makes constraints an empty list, [], which an empty pair of braces would not.
    json body = {{"task", "Check the runs handlers against the contract"},
                 {"domain", "default"},
                 {"objective", {{"mode", "balanced"}, {"constraints", json::array()}}},
                 {"stages", stages}};
    // The body is dumped twice: once into JSON text, then into a quoted script literal holding
    // that text, which fetch sends as it is. The idempotency key mixes the clock with a random
    // number, so a second call counts as a new run and not as a repeat of the first. Any status
    // but 201 comes back as text such as "status 409" in place of the id.
    std::string answer = js(R"(
      const auth = JSON.parse(localStorage.getItem('halcyr_auth'));
      const res = await fetch('/v1/runs', {method: 'POST', body: )" +
                            json(body.dump()).dump() + R"(, headers: {
        'Content-Type': 'application/json', Authorization: 'Bearer ' + auth.accessToken,
        'X-Halcyr-Workspace': auth.activeWorkspaceId,
        'Idempotency-Key': 'host-e2e-' + Date.now() + '-' + Math.random()}});
      return res.status === 201 ? (await res.json()).run_id : 'status ' + res.status;
    )");
    // With exceptions off, an answer that is not JSON becomes a discarded value, which fails the
    // is_string test below and takes the same failure path.
    json id = json::parse(answer, nullptr, false);
    if (!id.is_string() || id.get<std::string>().rfind("status ", 0) == 0) {
      // ASSERT macros need a function returning void, so the failure is recorded here and the
      // caller has to stop on the empty id.
      ADD_FAILURE() << "starting a run: " << answer;
      return "";
    }
    return id.get<std::string>();
  }

  /// Goes to a route of the interface the way a link there does (the history, no reload).
  void goTo(const std::string& path) {
    // pushState fires no popstate by itself, so the event is sent by hand for the page's router to
    // notice the new address.
    js("history.pushState(null, '', " + json(path).dump() +
       "); dispatchEvent(new PopStateEvent('popstate')); return 0;");
  }

  // Returns page code, not a value: callers paste it into a condition. While the pill is absent
  // the ?. yields undefined, so a comparison is false and polling goes on instead of throwing.
  std::string statusPill() { return "document.querySelector('.status-pill')?.textContent.trim()"; }

  std::string savedNotice(const std::string& file) {
    return "Saved \u201c" + file + "\u201d in " + downloadsDir();
  }
};

// A file that cannot be opened reads as an empty string, so the comparison with the served text
// fails instead of throwing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The parts depend on their order: the gated run has to reach 'done' first, since the last part
// downloads that run's files.
TEST_F(RunsHostTest, ARunStreamsWaitsForItsApprovalAnotherIsCancelledAndItsFilesDownload) {
  ASSERT_TRUE(signIn("ines.marlow@example.com"));
  ASSERT_EQ(control("POST", "/_dev/runs", R"({"step_ms": 120})").status, 200);

  // A gated run streams its stages into the console and stops at the gate.
  const std::string gated = startRun("repo_write");
  ASSERT_FALSE(gated.empty());
  goTo("/runs/" + gated);
  ASSERT_TRUE(waitFor("the stepper",
                      "[...document.querySelectorAll('nav[aria-label=Stages] "
                      "button')].some(b => b.textContent.includes('Intake'))"));
  ASSERT_TRUE(waitFor("streamed tool calls",
                      "document.querySelector('[data-testid=transcript-pane] .tool-call, "
                      "[data-testid=transcript-pane] .edit-diff, [data-testid=transcript-pane] "
                      ".subagent')"));
  ASSERT_TRUE(waitFor("the approval", "document.querySelector('.console__approvals .approval')"));
  // The card and the pill are waited for separately, so it does not matter which of them the page
  // updates first.
  ASSERT_TRUE(waitFor("the blocked run", statusPill() + " === 'blocked'"));
  EXPECT_EQ(js("return document.querySelector('.console__approvals .approval').textContent"
               ".includes('This step will write to a tracked repository.')"),
            "true");
  ASSERT_TRUE(clickButton("approve"));
  ASSERT_TRUE(waitFor("the approval to go", "!document.querySelector('.console__approvals')"));
  ASSERT_TRUE(waitFor("the finished run", statusPill() + " === 'done'"));

  // Another run, slower, cancelled from its console.
  ASSERT_EQ(control("POST", "/_dev/runs", R"({"step_ms": 1500})").status, 200);
  // No gate this time, and the 1500 ms steps set above leave room to click cancel; at 120 ms the
  // four stages could be over first.
  const std::string cancelled = startRun();
  ASSERT_FALSE(cancelled.empty());
  goTo("/runs/" + cancelled);
  // Either state will do for cancelling. The gated run's 'done' pill matches neither, so this also
  // waits until the console shows the new run.
  ASSERT_TRUE(waitFor("the running run", "['running', 'pending'].includes(" + statusPill() + ")"));
  ASSERT_TRUE(clickButton("cancel"));
  ASSERT_TRUE(waitFor("the cancelled run", statusPill() + " === 'cancelled'"));
  ASSERT_TRUE(waitFor("the lifecycle line",
                      "document.querySelector('.console__lifecycle')"
                      "?.textContent.includes('Run cancelled.')"));

  // The finished run's summary file, downloaded twice from the artifacts tab.
  goTo("/runs/" + gated);
  // The cancelled run's pill cannot satisfy this, so the artifacts clicked next belong to the
  // gated run.
  ASSERT_TRUE(waitFor("the finished run", statusPill() + " === 'done'"));
  ASSERT_TRUE(
      clickElement("[...document.querySelectorAll('button')].find(b => "
                   "b.textContent.startsWith('Artifacts'))",
                   "the artifacts toggle"));
  ASSERT_TRUE(
      clickElement("[...document.querySelectorAll('.artifacts__entry')].find(b => "
                   "b.textContent.includes('Summary'))",
                   "the summary entry"));
  // The reference text is fetched by the page with its own token. encodeURIComponent turns the
  // artifact path into the single segment reports%2Fsummary.md, and js answers in JSON, so the
  // text is parsed back out of its quotes.
  const std::string served = json::parse(js(R"(
      const auth = JSON.parse(localStorage.getItem('halcyr_auth'));
      const res = await fetch('/v1/runs/' + encodeURIComponent()" +
                                            json(gated).dump() + R"() + '/artifacts/' +
          encodeURIComponent('reports/summary.md'), {headers: {
        Authorization: 'Bearer ' + auth.accessToken, 'X-Halcyr-Workspace': auth.activeWorkspaceId}});
      return await res.text();
    )"))
                                 .get<std::string>();
  // The fetch above does not look at the status, so this keeps an error body from becoming the
  // reference.
  ASSERT_EQ(served.rfind("# Summary", 0), 0u) << served;
  // Kept to prove at the end that neither the downloads nor the viewer moved the window to another
  // address.
  const std::string page = js("return location.href");
  // The expected name changes with each round, so the notice left by the first download cannot end
  // the wait for the second.
  for (const char* file : {"summary.md", "summary (1).md"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(clickButton("Download"));
    ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice(file); }, 30000))
        << "the window shows \"" << host_->notice() << "\"";
    EXPECT_EQ(readFile(fs::path(downloadsDir()) / file), served);
  }
  EXPECT_EQ(js("return document.querySelector('.artifacts__failure')?.textContent ?? ''"), "\"\"");
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(downloadsDir()))
    files.insert(entry.path().filename());
  // The whole set is compared, so a leftover partial file or a third copy fails as well.
  EXPECT_EQ(files, (std::set<std::string>{"summary.md", "summary (1).md"}));

  // "Open ↗" on the html artifact: shown in place, its script never runs, no window is asked for.
  js("window.__messages = []; addEventListener('message', e => "
     "window.__messages.push(String(e.data)));"
     "return 0;");
  ASSERT_TRUE(
      clickElement("[...document.querySelectorAll('.artifacts__entry')].find(b => "
                   "b.textContent.includes('Rendered preview'))",
                   "the preview entry"));
  ASSERT_TRUE(clickButton("Open \u2197"));
  // An empty sandbox attribute applies every restriction, scripts included; the selector would not
  // match a frame that was granted any exception.
  ASSERT_TRUE(waitFor("the viewer in place",
                      "document.querySelector(\"[role=dialog][aria-label='Rendered preview'] "
                      "iframe[sandbox='']\")"));
  EXPECT_EQ(js("return document.querySelector('[role=dialog] iframe').src.startsWith('blob:')"),
            "true");
  pressKey("Escape");
  ASSERT_TRUE(waitFor("the viewer to close", "!document.querySelector('[role=dialog]')"));
  // The listener was added before the preview was opened, so a message posted while the frame
  // loaded would be in this list.
  EXPECT_EQ(js("return window.__messages"), "[]");
  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(host_->refusedNewWindows(), 0);
  EXPECT_EQ(host_->refusedNavigations(), 0);
  EXPECT_EQ(host_->refusedDownloads(), 0);
}

}  // namespace
}  // namespace kestrow::test
