// End to end: the real host (window "main", web view, scripts, bridge) on the real interface
// served by the real local service, driven with real input through the X server. The bridge
// records every call and hands addresses to a recording opener; PNGs land in the test process's
// own Downloads folder.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The service's origin as a page reports it (no trailing "/").
const std::string kPageOrigin = kServiceOrigin.substr(0, kServiceOrigin.size() - 1);

const char* kKnownUser = "ines.marlow@example.com";

TEST_F(ServiceHostTest, WelcomeScreenOnTheServiceOriginAndTheBridgeOpensHttpsOnly) {
  ASSERT_TRUE(openWelcome());
  EXPECT_EQ(js("return location.href"), json(kPageOrigin + "/welcome").dump());
  // The interface saw the bridge when it booted.
  EXPECT_EQ(js("return document.documentElement.classList.contains('in-host')"), "true");

  // What the interface's openExternal sends: https reaches the system browser, anything else
  // stops at the opener scope and opens nothing.
  EXPECT_EQ(js("return await window.__KESTROW_HOST__.invoke('open_url', "
               "{url: 'https://docs.halcyr.example/guide?from=welcome', with: null})"),
            "null");
  EXPECT_EQ(js("try { await window.__KESTROW_HOST__.invoke('open_url', "
               "{url: 'http://docs.halcyr.example/', with: null}); return 'opened' } "
               "catch (e) { return e.message }"),
            "\"not allowed to open url http://docs.halcyr.example/: outside the opener scope "
            "https://**\"");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.halcyr.example/guide?from=welcome"});
  auto calls = callsOf("open_url");
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) EXPECT_EQ(call.origin, kPageOrigin);
}

TEST_F(ServiceHostTest, SignInThroughTheWelcomeScreenAndTheTopBarMovesTheWindow) {
  ASSERT_TRUE(signIn(kKnownUser));
  EXPECT_EQ(js("return location.pathname"), "\"/\"");
  // The top bar is the interface's drag region: a press on its bare surface (not on a tab or a
  // button) asks the host to move the window, once.
  json point = json::parse(js(R"(
    const r = document.querySelector('[data-topbar]').getBoundingClientRect();
    const y = r.top + r.height / 2;
    for (let x = r.left + r.width / 2; x < r.right - 4; x += 8) {
      if (document.elementFromPoint(x, y).hasAttribute('data-kestrow-drag-region')) return [x, y];
    }
    return null;
  )"));
  ASSERT_TRUE(point.is_array()) << "no bare spot on the top bar";
  press(point[0].get<double>(), point[1].get<double>());
  spinFor(100);
  release();
  bridgeBarrier();
  auto drags = callsOf("start_dragging");
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_TRUE(drags[0].ok) << drags[0].answer;
  EXPECT_EQ(drags[0].origin, kPageOrigin);
}

TEST_F(ServiceHostTest, ALinkInAnAnswerOpensInTheSystemBrowser) {
  ASSERT_TRUE(signIn(kKnownUser));
  ASSERT_TRUE(ask("link",
                  "Read [the guide](https://docs.halcyr.example/guide?from=answer) or "
                  "[the old page](http://old.halcyr.example/)."));
  const std::string page = js("return location.href");

  ASSERT_TRUE(
      clickOn("article.msg--halcyr a[href='https://docs.halcyr.example/guide?from=answer']"));
  ASSERT_TRUE(spinUntil([&] { return !opened_.empty(); }, 10000)) << "the opener got nothing";
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.halcyr.example/guide?from=answer"});

  // An http address is refused by the opener scope: nothing opens, the page stays.
  ASSERT_TRUE(clickOn("article.msg--halcyr a[href='http://old.halcyr.example/']"));
  bridgeBarrier();
  EXPECT_EQ(opened_.size(), 1u);
  auto calls = callsOf("open_url");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].ok);
  EXPECT_FALSE(calls[1].ok);
  for (const auto& call : calls) EXPECT_EQ(call.origin, kPageOrigin);
  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(host_->refusedNewWindows(), 0);
}

TEST_F(ServiceHostTest, ADiagramLinkOpensInTheSystemBrowserAndTheWindowStays) {
  ASSERT_TRUE(signIn(kKnownUser));
  // The general renderer draws flowcharts while the dedicated one is switched off.
  js("localStorage.setItem('halcyr.atlasGraph', 'off'); return 0;");
  ASSERT_TRUE(ask("map",
                  "```mermaid\nflowchart LR\n  guide[Guide] --> home[Home]\n"
                  "  click guide \"https://docs.halcyr.example/guide?from=diagram\" _top\n"
                  "  click home href \"http://old.halcyr.example/\" _self\n```\n"));
  const std::string page = js("return location.href");
  const std::string drawing = "article.msg--halcyr .hcx-general-inline";
  ASSERT_TRUE(waitFor("the drawn diagram", "document.querySelector(\"" + drawing + " svg\")"));
  EXPECT_EQ(js("return document.querySelectorAll(\"" + drawing + " a\").length"), "0");
  ASSERT_TRUE(clickOn(drawing + " [data-hcx-href]"));
  ASSERT_TRUE(spinUntil([&] { return !opened_.empty(); }, 10000)) << "the opener got nothing";
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.halcyr.example/guide?from=diagram"});
  spinFor(300);
  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(host_->refusedNavigations(), 0);
}

// Diagram export --------------------------------------------------------------------------------

// What a saved file holds: a PNG that decodes, its size, and how much of it is drawing (pixels
// other than the export's background #030d17).
struct PngFile {
  bool signature = false;
  int width = 0;
  int height = 0;
  double drawn = 0;  // share of pixels that differ from the background
  std::string error;
};

PngFile readPng(const fs::path& path) {
  PngFile out;
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  out.signature = std::string(head, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_filename(path.c_str(), &error);
  if (texture == nullptr) {
    out.error = error->message;
    g_error_free(error);
    return out;
  }
  out.width = gdk_texture_get_width(texture);
  out.height = gdk_texture_get_height(texture);
  // gdk_texture_download: 4 bytes a pixel, B G R A in memory on this (little-endian) machine.
  std::vector<guchar> pixels(static_cast<std::size_t>(out.width) * out.height * 4);
  gdk_texture_download(texture, pixels.data(), static_cast<gsize>(out.width) * 4);
  g_object_unref(texture);
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    int db = pixels[i] - 0x17, dg = pixels[i + 1] - 0x0d, dr = pixels[i + 2] - 0x03;
    if (db * db + dg * dg + dr * dr > 48) ++drawn;
  }
  out.drawn =
      pixels.empty() ? 0 : static_cast<double>(drawn) / (static_cast<double>(pixels.size()) / 4.0);
  return out;
}

struct ExportCase {
  const char* kind;
  const char* answer;
  const char* button;  // the export control's accessible name
  const char* prefix;  // of the saved file's name
};

const ExportCase kExports[] = {
    {"erd",
     "## Orders\n\n```mermaid\nerDiagram\n  CUSTOMER ||--o{ ORDER : places\n"
     "  ORDER ||--|{ LINE_ITEM : contains\n  CUSTOMER {\n    string id PK\n    string email\n  }\n"
     "  ORDER {\n    string id PK\n    string customer_id FK\n  }\n  LINE_ITEM {\n"
     "    string order_id FK\n    int quantity\n  }\n```\n",
     "Download diagram as PNG", "erd-"},
    {"sequence",
     "## Sign-in\n\n```mermaid\nsequenceDiagram\n  participant UI as Kestrow\n"
     "  participant API as Halcyr\n  UI->>+API: POST /auth/verify-code\n"
     "  Note over UI,API: a one-time code\n  API-->>-UI: token\n```\n",
     "Download diagram as PNG", "sequence-"},
    {"flowchart",
     "## Review\n\n```mermaid\nflowchart LR\n  start([Merge request]) --> check{Matches?}\n"
     "  check -- yes --> approve[Approve]\n  check -- no --> flag[Flag drift]\n```\n",
     "Download diagram as PNG", "graph-"},
    {"chart",
     "## Incidents\n\n```chart\n{\"type\": \"columns\", \"title\": \"Net change\", "
     "\"items\": [[\"W1\", 4], [\"W2\", -3], [\"W3\", -7], [\"W4\", 2]]}\n```\n",
     "Download chart as PNG", "chart-"},
};

TEST_F(ServiceHostTest, DiagramPngExportWritesRealPngsIntoDownloads) {
  ASSERT_TRUE(signIn(kKnownUser));
  for (const ExportCase& c : kExports) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(ask(c.kind, c.answer));
    const std::string button =
        "[...document.querySelectorAll('article.msg--halcyr')].at(-1)?.querySelector("
        "\"button[aria-label='" +
        std::string(c.button) + "']\")";
    ASSERT_TRUE(waitFor("the export control", button));
    // The control reports its outcome by a word it shows for a moment: record every word.
    js("const b = " + button +
       "; window.__pngWords = [];"
       "new MutationObserver(() => window.__pngWords.push(b.textContent.trim()))"
       ".observe(b, {childList: true, subtree: true, characterData: true}); return 0;");
    // Until the drawing is laid out there is nothing to export and the control says "failed";
    // press again until it says "saved" (or the wait runs out).
    const std::size_t before = callsOf("save_diagram_png").size();
    bool saved = spinUntil(
        [&] {
          if (!clickElement(button, std::string("the ") + c.kind + " export control")) return false;
          waitFor("the export's outcome",
                  "window.__pngWords.includes('saved') || window.__pngWords.includes('failed')",
                  20000);
          if (js("return window.__pngWords.includes('saved')") == "true") return true;
          js("window.__pngWords = []; return 0;");
          spinFor(500);
          return false;
        },
        40000);
    ASSERT_TRUE(saved) << "the " << c.kind << " export never said \"saved\"";

    auto calls = callsOf("save_diagram_png");
    ASSERT_EQ(calls.size(), before + 1);
    ASSERT_TRUE(calls.back().ok) << calls.back().answer;
    EXPECT_EQ(calls.back().origin, kPageOrigin);
    const fs::path file = json::parse(calls.back().answer).get<std::string>();
    EXPECT_EQ(file.parent_path(), fs::path(downloadsDir()));
    EXPECT_EQ(file.filename().string().rfind(c.prefix, 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".png");
    PngFile png = readPng(file);
    EXPECT_TRUE(png.signature) << file;
    EXPECT_EQ(png.error, "") << file;
    EXPECT_GT(png.width, 100) << file;
    EXPECT_GT(png.height, 50) << file;
    EXPECT_GT(png.drawn, 0.005) << file << " is (nearly) only background";
  }
  // One file per export, nothing else.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(downloadsDir())) ++files;
  EXPECT_EQ(files, std::size(kExports));
}

}  // namespace
}  // namespace kestrow::test
