// The real host under Xvfb: the fixture interface packaged into the test binary, the real window,
// web view, scheme, scripts and bridge; real pointer input through the X server.
// gtest and nlohmann first: the X11 headers define macros such as None and Bool.
#include "gui_harness.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>

#include "kestrow/scripts.h"

#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Counts by command name alone, so refused calls count too. The list grows over a whole test, so a
// test with several presses takes the number before and after each one and compares the
// difference.
int dragCalls(const std::vector<RecordedCall>& calls) {
  int n = 0;
  for (const auto& c : calls) n += c.command == "start_dragging" ? 1 : 0;
  return n;
}

// The packaged interface -------------------------------------------------------------------------

TEST_F(HostTest, PackagedInterfaceLoadsUnderThePrivateScheme) {
  open("kestrow://app/");
  // The result of a script comes back as JSON text, so an expected string carries its own quotes
  // and an expected boolean is the bare word true.
  EXPECT_EQ(js("return location.href"), "\"kestrow://app/\"");
  EXPECT_EQ(js("return self.origin"), "\"kestrow://app\"");
  EXPECT_EQ(js("return document.title"), "\"Halcyr Kestrow\"");
  EXPECT_EQ(js("return document.documentElement.lang + ' ' + document.documentElement.className"),
            "\"en dark\"");
  // The main module ran (module scripts need the right content type) and saw the bridge.
  EXPECT_EQ(json::parse(js("return window.__fixture")),
            json::parse(R"({"booted":true,"path":"/","hosted":true})"));
  EXPECT_EQ(js("return document.getElementById('heading').textContent"),
            "\"Halcyr Kestrow fixture\"");
  // The style sheet applied.
  EXPECT_EQ(js("return getComputedStyle(document.body).backgroundColor"), "\"rgb(11, 13, 18)\"");
  // Web features such as crypto.subtle exist only in a secure context, so a private scheme that
  // the engine did not treat as secure would lose them.
  EXPECT_EQ(js("return window.isSecureContext"), "true");
}

TEST_F(HostTest, PrivateSchemeResolutionAndContentTypes) {
  open("kestrow://app/");
  // Fetches from inside the page, so each request takes the same way through the scheme as the
  // page's own. The index flag is true when the body holds the title of index.html, which tells
  // the fallback from a real file. The path is pasted into a single-quoted script string, so it
  // must hold no quote or backslash.
  auto fetchInfo = [&](const std::string& path) {
    return json::parse(js("const r = await fetch('" + path +
                          "'); const t = await r.text(); return {status: r.status, type: "
                          "r.headers.get('content-type'), index: t.includes('<title>Halcyr "
                          "Kestrow</title>'), text: t}"));
  };
  json root = fetchInfo("/");
  EXPECT_EQ(root["status"], 200);
  EXPECT_EQ(root["type"], "text/html");
  EXPECT_TRUE(root["index"]);
  // An interface route that is not a file: index.html.
  EXPECT_TRUE(fetchInfo("/projects/42")["index"]);
  // An unknown script under /assets/: index.html too.
  json missing = fetchInfo("/assets/index-Missing.js");
  EXPECT_TRUE(missing["index"]);
  // The type follows the file that is served, not the extension that was asked for: the missing
  // .js path answers with index.html as text/html.
  EXPECT_EQ(missing["type"], "text/html");
  // ".html" and "/index.html", percent-decoding, trailing slash.
  EXPECT_NE(fetchInfo("/drag").dump().find("Drag fixture"), std::string::npos);
  EXPECT_NE(fetchInfo("/drag/").dump().find("Drag fixture"), std::string::npos);
  EXPECT_NE(fetchInfo("/docs").dump().find("docs/index.html of the fixture"), std::string::npos);
  EXPECT_NE(fetchInfo("/docs/").dump().find("docs/index.html of the fixture"), std::string::npos);
  // %64 is the letter d, so the path has to be decoded to /docs before the file is looked up.
  EXPECT_NE(fetchInfo("/%64ocs").dump().find("docs/index.html of the fixture"), std::string::npos);
  // Content types by extension.
  EXPECT_EQ(fetchInfo("/assets/index-F1xture.js")["type"], "text/javascript");
  EXPECT_EQ(fetchInfo("/assets/index-F1xture.css")["type"], "text/css");
  EXPECT_EQ(fetchInfo("/favicon.svg")["type"], "image/svg+xml");
}

TEST_F(HostTest, UnknownRouteBootsTheInterface) {
  open("kestrow://app/projects/42/epics");
  // Serving index.html for the route does not change the address, so the page's script still sees
  // the full path and can choose its view from it.
  EXPECT_EQ(js("return window.__fixture.path"), "\"/projects/42/epics\"");
  EXPECT_EQ(js("return document.title"), "\"Halcyr Kestrow\"");
}

// The window ----------------------------------------------------------------------------------

TEST_F(HostTest, WindowMainHasItsTitleAndSizes) {
  open("kestrow://app/");
  GtkWindow* window = host_->window();
  EXPECT_STREQ(gtk_window_get_title(window), "Halcyr");
  EXPECT_EQ(host_->label(), "main");
  EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(window)), "main");
  GtkWidget* view = GTK_WIDGET(host_->view());
  // The same 1280 x 832 is checked twice, here as the size given to the widget and below as
  // innerWidth and innerHeight. The two agree only while one CSS pixel is one widget unit, that
  // is, without page zoom.
  EXPECT_EQ(gtk_widget_get_width(view), 1280);
  EXPECT_EQ(gtk_widget_get_height(view), 832);
  // The page is drawn up to the top edge: the view starts at the window's top-left.
  graphene_point_t in = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t out;
  // The conversion fails when the two widgets share no ancestor, and then the output point holds
  // nothing usable, so the test stops here before reading it.
  ASSERT_TRUE(gtk_widget_compute_point(view, GTK_WIDGET(window), &in, &out));
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(jsNumber("return innerWidth"), 1280);
  EXPECT_EQ(jsNumber("return innerHeight"), 832);
}

TEST_F(HostTest, WindowRefusesASizeBelow900x600) {
  open("kestrow://app/");
  GtkWindow* window = host_->window();
  GtkWidget* view = GTK_WIDGET(host_->view());
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  // The toolkit's own X connection and window id let the test read the window's properties and
  // resize it with plain X requests, past the toolkit.
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window xid = gdk_x11_surface_get_xid(surface);

  // The window manager is told the minimum size.
  XSizeHints hints{};
  long supplied = 0;
  // Zero means the window has no size hints at all. Even with hints, the minimum fields mean
  // something only when PMinSize is set in the flags, so both are asserted before the numbers are
  // compared.
  ASSERT_NE(XGetWMNormalHints(dpy, xid, &hints, &supplied), 0);
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_GE(hints.min_width, 900);
  EXPECT_GE(hints.min_height, 600);

  // Asked for less, from the toolkit and from outside, the content keeps at least 900 x 600.
  gtk_window_set_default_size(window, 640, 400);
  spinFor(300);
  EXPECT_GE(gtk_widget_get_width(view), 900);
  EXPECT_GE(gtk_widget_get_height(view), 600);
  // This request goes straight to the X server. Without a window manager nobody applies the hints
  // read above, so the content has to keep its minimum by itself.
  XResizeWindow(dpy, xid, 500, 300);
  // Xlib collects requests on the client side. The flush sends the resize before the wait, or the
  // wait could run out with nothing changed.
  XFlush(dpy);
  spinFor(500);
  EXPECT_GE(gtk_widget_get_width(view), 900);
  EXPECT_GE(gtk_widget_get_height(view), 600);
  EXPECT_GE(jsNumber("return innerWidth"), 900);
  EXPECT_GE(jsNumber("return innerHeight"), 600);
}

TEST_F(HostTest, WindowButtonsSitAtTheTopLeftOverThePage) {
  open("kestrow://app/");
  // The page covers the title area; the close button is reachable at the top left.
  GtkWidget* overlay = gtk_window_get_child(host_->window());
  GtkWidget* controls = nullptr;
  for (GtkWidget* child = gtk_widget_get_first_child(overlay); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_WINDOW_CONTROLS(child)) controls = child;
  }
  ASSERT_NE(controls, nullptr);
  // A controls widget can exist and have a position while it shows no button at all, so this is
  // checked apart from the bounds.
  EXPECT_FALSE(gtk_window_controls_get_empty(GTK_WINDOW_CONTROLS(controls)));
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(controls, GTK_WIDGET(host_->window()), &bounds));
  // The close button test near the end clicks the fixed screen point (26, 26), which depends on
  // this origin of (20, 20). Move one and the other has to follow.
  EXPECT_EQ(bounds.origin.x, 20);
  EXPECT_EQ(bounds.origin.y, 20);
  EXPECT_LT(bounds.origin.y + bounds.size.height, 54);  // inside the drag band
}

// The drag handle ----------------------------------------------------------------------------

struct DragCase {
  // Shown with a failure through SCOPED_TRACE, so that a failing case can be told from its
  // neighbours in the loop.
  const char* what;
  // The position is relative to the web view, and y is compared with what the page reports for the
  // press.
  double x;
  double y;
  // The button number as X counts it: 1 primary, 2 middle, 3 secondary. The page reports the same
  // buttons as 0, 1 and 2, so the loop converts before comparing.
  int button;
  // True when the press must give exactly one start_dragging call, false when it must give none.
  bool drags;
  // An empty string skips the check of the element.
  const char* target;  // the element the press lands on
};

TEST_F(HostTest, DragHandleStartsDraggingOnlyOnAPlainTopBandPress) {
  open("kestrow://app/drag");
  ASSERT_EQ(js("return document.title"), "\"Drag fixture\"");
  // The edge of the band is inclusive: a press at y 54 drags and one at y 55 does not. The
  // controls are pressed at y 27, well inside the band, so the element under the pointer is the
  // only reason for them not to drag.
  const DragCase cases[] = {
      {"plain area at 54", 1000, 54, 1, true, "band"},
      {"plain area at 55", 1000, 55, 1, false, "band"},
      {"plain area at 10", 1000, 10, 1, true, "band"},
      {"plain area at 0", 1000, 0, 1, true, "band"},
      {"button", 240, 27, 1, false, "btn"},
      {"link", 340, 27, 1, false, "lnk"},
      {"input", 440, 27, 1, false, "inp"},
      {"svg", 515, 27, 1, false, "svgrect"},
      {"img", 575, 27, 1, false, "img"},
      {"role=button", 660, 27, 1, false, "role"},
      {"contenteditable", 760, 27, 1, false, "edit"},
      {"secondary button", 1000, 10, 3, false, "band"},
      {"middle button", 1000, 20, 2, false, "band"},
      {"below the band", 1000, 200, 1, false, ""},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the press, so that the wait below ends on this press and not on one left from
    // an earlier case.
    int downs = static_cast<int>(jsNumber("return window.__downs.length"));
    int before = dragCalls(calls_);
    press(c.x, c.y, c.button);
    ASSERT_TRUE(spinUntil([&] { return jsNumber("return window.__downs.length") > downs; }, 5000))
        << "the press did not reach the page";
    json down = json::parse(js("return window.__downs[window.__downs.length - 1]"));
    // Proves that the press landed on the intended pixel. With 54 and 55 giving opposite results,
    // a shift of one pixel would make the drag count meaningless.
    EXPECT_EQ(down["y"], c.y);
    EXPECT_EQ(down["button"], c.button == 1 ? 0 : (c.button == 2 ? 1 : 2));  // X to DOM
    if (*c.target != '\0') {
      EXPECT_EQ(down["target"], c.target);
    }
    // The page can have noted the press before its bridge call has been recorded. The barrier
    // comes before the count so that a late start_dragging is not missed, which matters most for
    // the cases that expect none.
    bridgeBarrier();
    EXPECT_EQ(dragCalls(calls_) - before, c.drags ? 1 : 0);
    // The button stays down until the count is done, because start_dragging is refused when no
    // mouse button is held.
    release(c.button);
    spinFor(400);  // past the double-click time, so each press counts alone
  }
  // Every start_dragging came from the page, with a held button, and was carried out.
  for (const auto& call : callsOf("start_dragging")) {
    EXPECT_EQ(call.origin, "kestrow://app");
    EXPECT_TRUE(call.ok) << call.answer;
  }
}

TEST_F(HostTest, DragHandleInstallsOneListenerWhenInjectedTwice) {
  // Twice as a start-up script, and once more by hand after load.
  WebKitUserScript* again =
      webkit_user_script_new(kDragHandleScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  open("kestrow://app/drag");
  // The content manager keeps its own reference to the script, so the test gives up its reference
  // right after adding it.
  webkit_user_content_manager_add_script(host_->contentManager(), again);
  webkit_user_script_unref(again);
  // A user script runs only in documents loaded after it was added, so the page that is already
  // open needs a reload to get the second copy.
  webkit_web_view_reload(host_->view());
  waitLoaded("kestrow://app/drag");
  EXPECT_EQ(js("return window.__dragShim"), "true");
  // Runs the script once more in the live page, with the return statement placed behind it in the
  // same function body. The flag has to read the same afterwards.
  EXPECT_EQ(js(std::string(kDragHandleScript) + " return window.__dragShim;"), "true");

  int before = dragCalls(calls_);
  press(1000, 30);
  // The reload gave the page a fresh list of presses, so the exact count of one can be expected
  // here without a starting value.
  ASSERT_TRUE(spinUntil([&] { return jsNumber("return window.__downs.length") == 1; }, 10000));
  bridgeBarrier();
  spinFor(200);
  // One barrier would be enough to see the first call. The pause and the second barrier give a
  // duplicate from another listener time to arrive, and it would raise the difference above one.
  bridgeBarrier();
  EXPECT_EQ(dragCalls(calls_) - before, 1);
  release();
}

TEST_F(HostTest, DragHandleReallyMovesTheWindow) {
  open("kestrow://app/drag");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host_->window()));
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window xid = gdk_x11_surface_get_xid(surface);
  // Maps the window's own (0, 0) to root window coordinates, which gives its place on the screen
  // whatever its parent is. The call waits for the server's reply, so requests already sent on
  // this connection are handled first.
  auto position = [&] {
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return std::pair<int, int>(x, y);
  };
  auto [x0, y0] = position();
  press(1000, 20);
  // The drag has to be accepted before the pointer moves, since the move must start from a press
  // that is still held.
  ASSERT_TRUE(spinUntil([&] { return dragCalls(calls_) == 1; }, 10000));
  bridgeBarrier();
  // The move begins once the pointer leaves the drag threshold, and follows it.
  for (int step = 1; step <= 8; ++step) {
    XInput::get().moveTo(host_->window(), GTK_WIDGET(host_->view()), 1000 + 10 * step,
                         20 + 5 * step);
    spinFor(40);
  }
  release();
  spinFor(300);
  // An accepted start_dragging only prepares the move. This counter shows that a move was really
  // begun, and only once for the whole gesture.
  EXPECT_EQ(host_->movesBegun(), 1);
  auto [x1, y1] = position();
  // The bounds of 20 and 10 lie well below the 80 and 40 of the gesture, because the part of the
  // path inside the drag threshold does not have to move the window.
  EXPECT_GT(x1 - x0, 20) << "the window did not follow the pointer";
  EXPECT_GT(y1 - y0, 10) << "the window did not follow the pointer";
}

TEST_F(HostTest, DragRegionMovesOnPressAndTogglesMaximiseOnDoubleClick) {
  open("kestrow://app/drag");
  // The point lies at y 350, far below the band that ends at 54, so a drag from here comes from a
  // region marked in the page and not from the top band.
  click(250, 350);
  bridgeBarrier();
  EXPECT_EQ(dragCalls(calls_), 1);
  EXPECT_EQ(callsOf("internal_toggle_maximize").size(), 0u);
  // Longer than the double-click time, so that this click does not count as the first half of the
  // pair that follows. Otherwise the details checked at the end would not start again at 1.
  spinFor(600);
  // A double-click (well within the double-click time): the second press has detail 2.
  XInput& input = XInput::get();
  input.moveTo(host_->window(), GTK_WIDGET(host_->view()), 250, 350);
  spinFor(50);
  // The buttons are driven directly with short pauses, which puts the two presses about 40 ms
  // apart.
  for (int i = 0; i < 2; ++i) {
    input.button(1, true);
    spinFor(20);
    input.button(1, false);
    spinFor(20);
  }
  // Three presses in all: the single click at the start and the two of the double-click.
  ASSERT_TRUE(spinUntil([&] { return jsNumber("return window.__downs.length") == 3; }, 10000));
  bridgeBarrier();
  // The single click and the first press of the pair have detail 1, and the second press has
  // detail 2. Only that last one may toggle the window, hence the one call expected below.
  EXPECT_EQ(js("return window.__downs.map(d => d.detail)"), "[1,1,2]");
  EXPECT_EQ(callsOf("internal_toggle_maximize").size(), 1u);
}

// save_diagram_png ---------------------------------------------------------------------------

TEST_F(HostTest, PageScriptSavesPngIntoDownloadsAndTheSecondSaveIsNumbered) {
  open("kestrow://app/");
  // As the diagram export does it: rasterise, take the data URL after its first comma.
  const std::string save = R"(
    const canvas = document.createElement('canvas');
    canvas.width = 40; canvas.height = 20;
    const g = canvas.getContext('2d'); g.fillStyle = '#4cabfc'; g.fillRect(0, 0, 40, 20);
    const url = canvas.toDataURL('image/png');
    window.__png = url.slice(url.indexOf(',') + 1);
    return await window.__KESTROW_HOST__.invoke('save_diagram_png',
        { name: 'Sales Q3/2024 (final).png', dataBase64: window.__png });
  )";
  std::string first = js(save);
  std::string second = js(save);
  const std::string dir = downloadsDir();
  // Spaces, the slash and the parentheses are dropped from the name, so 'Sales Q3/2024
  // (final).png' becomes SalesQ32024final.png. The second save finds that name taken and puts '
  // (1)' before the extension, leaving the first file in place.
  EXPECT_EQ(first, json(dir + "/SalesQ32024final.png").dump());
  EXPECT_EQ(second, json(dir + "/SalesQ32024final (1).png").dump());
  for (const char* name : {"SalesQ32024final.png", "SalesQ32024final (1).png"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 8u) << name;
    // A PNG file starts with these eight bytes. The length is passed explicitly so that the
    // comparison covers exactly eight.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The decoded payload and the file have the same length, so no byte was lost or added on the
    // way from the page to the disk. This holds for both files because both saves drew the same
    // picture.
    EXPECT_EQ(js("return atob(window.__png).length"), std::to_string(bytes.size()));
  }
  // An empty or Cyrillic name, as the interface sends them.
  EXPECT_EQ(js("return await window.__KESTROW_HOST__.invoke('save_diagram_png', {name: '.png', "
               "dataBase64: window.__png})"),
            json(dir + "/png").dump());
  EXPECT_EQ(js("return await window.__KESTROW_HOST__.invoke('save_diagram_png', {name: "
               "'\\u0421\\u0445\\u0435\\u043c\\u0430.png', dataBase64: window.__png})"),
            json(dir + "/png (1).png").dump());
  EXPECT_EQ(js("return await window.__KESTROW_HOST__.invoke('save_diagram_png', {name: '', "
               "dataBase64: window.__png})"),
            json(dir + "/diagram.png").dump());
}

TEST_F(HostTest, SaveDiagramPngRefusalsReachThePageAsErrors) {
  open("kestrow://app/");
  // The arguments are pasted in as a script expression, so missing keys, wrong types and null can
  // all be tried. The answer starts with whether the rejection was a real Error object, followed
  // by its message, and reads 'resolved' if the call went through.
  auto rejection = [&](const std::string& args) {
    return js("try { await window.__KESTROW_HOST__.invoke('save_diagram_png', " + args +
              "); return 'resolved'; } catch (e) { return (e instanceof Error) + ' ' + e.message; "
              "}");
  };
  // Symbol 58 is the colon, and it stands at offset 4 of 'data:image'. The command takes only the
  // base64 part, so the page has to cut the data URL after its comma first.
  EXPECT_EQ(rejection("{name: 'a.png', dataBase64: 'data:image/png;base64,iVBORw0KGgo='}"),
            "\"true invalid png payload: Invalid symbol 58, offset 4.\"");
  // The payload has eight valid characters before the line break, so symbol 10 is reported at
  // offset 8. White space is an error here and is not skipped.
  EXPECT_EQ(rejection("{name: 'a.png', dataBase64: 'iVBORw0K\\nGgo='}"),
            "\"true invalid png payload: Invalid symbol 10, offset 8.\"");
  EXPECT_EQ(rejection("{name: 'a.png'}"),
            "\"true command save_diagram_png missing required key dataBase64\"");
  EXPECT_EQ(rejection("{name: 5, dataBase64: 'AAAA'}"),
            "\"true invalid argument name for command save_diagram_png: expected text\"");
  EXPECT_EQ(rejection("null"),
            "\"true invalid arguments for command save_diagram_png: expected a JSON object\"");
  EXPECT_EQ(js("try { await window.__KESTROW_HOST__.invoke('fs_write', {}); } catch (e) { return "
               "e.message; }"),
            "\"unknown command: fs_write\"");
  // A refused save leaves nothing behind, not even an empty or partly written a.png.
  EXPECT_TRUE(fs::is_empty(downloadsDir()));
}

// Link interception and the opener ---------------------------------------------------------------

TEST_F(HostTest, BlankHttpsLinkReachesTheOpenerAndHttpOpensNothing) {
  open("kestrow://app/links");
  ASSERT_EQ(js("return document.title"), "\"Links fixture\"");
  // Gives the middle of an element in the page's own coordinates, which serve directly as the
  // click position in the view.
  auto centre = [&](const char* id) {
    json r = json::parse(js(std::string("const r = document.getElementById('") + id +
                            "').getBoundingClientRect(); return [r.x + r.width / 2, r.y + "
                            "r.height / 2]"));
    return std::pair<double, double>(r[0], r[1]);
  };
  // A failed ASSERT inside this lambda leaves only the lambda, and the test goes on with its next
  // line. The pause at the end gives a link that should open nothing time to show otherwise.
  auto clickLink = [&](const char* id) {
    int clicks = static_cast<int>(jsNumber("return window.__clicks"));
    auto [x, y] = centre(id);
    click(x, y);
    ASSERT_TRUE(spinUntil([&] { return jsNumber("return window.__clicks") > clicks; }, 10000));
    bridgeBarrier();
    spinFor(300);
  };

  clickLink("https");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.halcyr.example/guide?x=1"});
  clickLink("http");
  clickLink("mail");
  // The http and mail links do reach the host, which is why three open_url calls are recorded, but
  // the host refuses them and the opener still has only the https address.
  EXPECT_EQ(opened_.size(), 1u);
  ASSERT_EQ(callsOf("open_url").size(), 3u);
  // Calls are kept in the order of the clicks: index 0 is the https link, 1 the http link and 2
  // the mail link.
  EXPECT_FALSE(callsOf("open_url")[1].ok);
  EXPECT_NE(callsOf("open_url")[1].answer.find("outside the opener scope"), std::string::npos);
  clickLink("nested");  // the link is found on the click's path
  EXPECT_EQ(opened_.back(), "https://nested.example/");
  // Ctrl held on a link without a target.
  XInput::get().key("Control_L", true);
  spinFor(50);
  clickLink("ctrl");
  XInput::get().key("Control_L", false);
  spinFor(50);
  EXPECT_EQ(opened_.back(), "https://ctrl.example/path");
  // Nothing navigated and no window was asked for.
  EXPECT_EQ(js("return location.href"), "\"kestrow://app/links\"");
  EXPECT_EQ(host_->refusedNewWindows(), 0);
  // The three addresses are those of the https, nested and ctrl links.
  EXPECT_EQ(opened_.size(), 3u);

  // A plain link navigates inside the window as usual.
  auto [x, y] = centre("plain");
  // clickLink is not used here: it waits for the page's click counter, which disappears together
  // with the page when the link navigates.
  click(x, y);
  waitLoaded("kestrow://app/docs");
  EXPECT_EQ(js("return document.getElementById('docs').textContent"),
            "\"docs/index.html of the fixture\"");
  EXPECT_EQ(opened_.size(), 3u);
}

// Editing keys ----------------------------------------------------------------------------------

/// Ctrl + `key` pressed and released through the X server, as a user types it.
void chord(const char* key) {
  XInput& input = XInput::get();
  // Ctrl goes down first and comes up last, so both the press and the release of the key carry the
  // modifier.
  input.key("Control_L", true);
  input.key(key, true);
  input.key(key, false);
  input.key("Control_L", false);
  spinFor(150);
}

TEST_F(HostTest, CopyCutPasteAndSelectAllWorkInFieldsAndOnAnswerText) {
  ASSERT_TRUE(XInput::get().available()) << XInput::get().why();
  open("kestrow://app/fields");
  ASSERT_EQ(js("return document.title"), "\"Fields fixture\"");
  // Waits until the element has the focus, because the chords go to whatever is focused. Keys
  // typed too early would change the element used before.
  auto clickInto = [&](const char* id) {
    json r = json::parse(js(std::string("const r = document.getElementById('") + id +
                            "').getBoundingClientRect(); return [r.x + 20, r.y + r.height / 2]"));
    click(r[0], r[1]);
    ASSERT_TRUE(spinUntil([&] { return js("return document.activeElement.id") == "\"" + std::string(id) + "\""; }, 5000))
        << id << " did not take the focus";
  };
  // Text fields and text areas keep their text in value. An editable region has no such property,
  // so its textContent is read instead.
  auto valueOf = [&](const char* id) {
    return js(std::string("const e = document.getElementById('") + id +
              "'); return 'value' in e ? e.value : e.textContent");
  };
  // Polls instead of comparing once, because copied text travels through the clipboard and reaches
  // the page some time after the keys.
  auto becomes = [&](const char* id, const std::string& text) {
    const std::string expected = json(text).dump();
    bool ok = spinUntil([&] { return valueOf(id) == expected; }, 5000);
    EXPECT_TRUE(ok) << id << " holds " << valueOf(id) << ", not " << expected;
  };

  // Select-all and copy in a text field, paste into a text area.
  clickInto("field");
  chord("a");
  // The field holds 'alpha beta', ten characters, so a full selection runs from 0 to 10.
  EXPECT_EQ(js("const e = document.getElementById('field'); return [e.selectionStart, e.selectionEnd]"),
            "[0,10]");
  chord("c");
  clickInto("area");
  chord("v");
  becomes("area", "alpha beta");

  // Cut empties the text area and its text pastes into an editable region.
  chord("a");
  chord("x");
  becomes("area", "");
  clickInto("editable");
  chord("v");
  becomes("editable", "alpha beta");

  // Text of an answer, selected on the page, copies like a field's.
  js("const s = getSelection(); s.removeAllRanges(); const r = document.createRange();"
     " r.selectNodeContents(document.getElementById('answer')); s.addRange(r); return 1");
  // The selection was made by script and lies outside any field, so this copies from the page
  // itself and replaces the 'alpha beta' left on the clipboard by the cut.
  chord("c");
  clickInto("field");
  // The field still holds its old text. Selecting it first makes the paste replace it, where it
  // would otherwise be inserted beside it.
  chord("a");
  chord("v");
  becomes("field", "The answer, word for word.");
}

// Origins ---------------------------------------------------------------------------------------

const char* const kEveryCommand = R"(
  const out = {};
  for (const [cmd, args] of [
      ['save_diagram_png', {name: 'x.png', dataBase64: 'AAAA'}],
      ['open_url', {url: 'https://example.com/', with: null}],
      ['start_dragging', {}], ['internal_toggle_maximize', {}],
      ['app_name', {}], ['app_version', {}], ['app_identifier', {}]]) {
    try { out[cmd] = 'resolved ' + JSON.stringify(await window.__KESTROW_HOST__.invoke(cmd, args)); }
    catch (e) { out[cmd] = e.message; }
  }
  return out;
)";

TEST_F(HostTest, APageOfAnotherOriginCannotCallAnyCommand) {
  open("kestrow://app/");
  // The window never navigates to such a page itself (see the navigation tests): put it there
  // with the host's own handlers held for this one load, so the bridge is tried on its own.
  guint held = g_signal_handlers_block_matched(host_->view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                               nullptr, host_.get());
  // Zero would mean that no handler was matched by the host pointer. The host would then deal with
  // the load itself, and this test would no longer be about the bridge.
  ASSERT_GT(held, 0u);
  // The markup is handed over directly and the address serves only as its base, so the document
  // gets that origin without any network request.
  webkit_web_view_load_html(host_->view(), "<!doctype html><title>elsewhere</title><p>hi</p>",
                            "https://evil.example/");
  waitLoaded("https://evil.example/");
  // Matches the same handlers as the block above, so the host listens again before any command is
  // tried.
  g_signal_handlers_unblock_matched(host_->view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                    host_.get());
  EXPECT_EQ(js("return self.origin"), "\"https://evil.example\"");
  // The message handler is not reachable from the page world at all.
  EXPECT_EQ(js("return typeof (window.webkit && window.webkit.messageHandlers && "
               "window.webkit.messageHandlers.kestrow)"),
            "\"undefined\"");
  std::size_t before = calls_.size();
  // Tries seven commands one after another. Each failure is caught and kept under the name of its
  // command, so one refusal does not hide the next.
  json out = json::parse(js(kEveryCommand));
  ASSERT_EQ(out.size(), 7u);
  for (auto& [cmd, answer] : out.items()) {
    EXPECT_EQ(answer, "command " + cmd + " is not allowed for origin \"https://evil.example\"");
  }
  // A forged relay message claiming the private origin changes nothing.
  js(R"(window.dispatchEvent(new CustomEvent('kestrow:invoke', {detail: JSON.stringify(
        {id: 999, command: 'open_url', args: {url: 'https://x.example/', with: null},
         origin: 'kestrow://app'})})); await new Promise(r => setTimeout(r, 200)); return 0;)");
  spinFor(200);
  // Seven calls come from the list of commands and one from the forged message. The forged one is
  // recorded as well, but under the page's real origin and not the one it claimed.
  ASSERT_EQ(calls_.size(), before + 8);
  for (std::size_t i = before; i < calls_.size(); ++i) {
    EXPECT_FALSE(calls_[i].ok);
    EXPECT_EQ(calls_[i].origin, "https://evil.example");
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(fs::is_empty(downloadsDir()));
}

TEST_F(HostTest, AnOpaqueOriginFrameInsideThePackagedPageIsRefused) {
  open("kestrow://app/");
  // A sandbox without allow-same-origin gives the frame an opaque origin, even though its script
  // comes from the interface. The message listener is set up before the frame is added, so that a
  // quick answer is not missed.
  std::string answer = js(R"(
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = `<script src="/assets/frame-probe.js"><\/script>`;
    const answer = new Promise(r => window.addEventListener('message', e => r(e.data), {once: true}));
    document.body.appendChild(frame);
    return await answer;
  )");
  // An opaque origin is written as null, and that is the origin the refusal names. The doubled
  // escapes come from the message's own quotes inside JSON text inside a C++ string.
  EXPECT_EQ(answer, "\"command app_version is not allowed for origin \\\"null\\\"\"");
}

TEST_F(HostTest, TheDeploymentOriginMayCallTheCommands) {
  open("kestrow://app/");
  // The configured deployment origin (http://127.0.0.1:8443/ unless the build says otherwise).
  const std::string origin = context_.config.deploymentOrigin;
  // The host's handlers stay connected here, unlike in the test with the foreign origin, so this
  // also shows that the host lets the deployment address load.
  webkit_web_view_load_html(host_->view(), "<!doctype html><title>deployed</title>",
                            origin.c_str());
  waitLoaded(origin);
  json out = json::parse(js(kEveryCommand));
  // A successful answer is 'resolved ' followed by the result as JSON: the version keeps its
  // quotes, and the empty result of open_url reads null.
  EXPECT_EQ(out["app_version"], "resolved \"0.2.18\"");
  EXPECT_EQ(out["open_url"], "resolved null");
  // This error comes from the command itself and not from the origin check, so the call did get
  // through. It fails only because no button is pressed at that moment.
  EXPECT_EQ(out["start_dragging"], "start_dragging: no mouse button is held");
  EXPECT_EQ(out["save_diagram_png"], "resolved " + json(downloadsDir() + "/x.png").dump());
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/"});
}

// Navigation away and the content-security policy ---------------------------------------------

struct AwayCase {
  // Shown with a failure, and also compared by the loop to recognise the form case, so the text of
  // that case has to be changed in both places.
  const char* what;
  // Placed directly in front of .getBoundingClientRect(), so it must be an expression that yields
  // an element.
  const char* element;  // page expression for the element to click
  const char* opened;   // what reaches the opener; "" for nothing
};

TEST_F(HostTest, TheWindowStaysOnTheInterfaceAndHttpsAddressesGoToTheOpener) {
  // The form is stopped by the page's own policy (form-action) before the host is asked; that
  // violation alone is allowed, and checked below.
  expectCspViolations_ = true;
  open("kestrow://app/navigation");
  ASSERT_EQ(js("return document.title"), "\"Navigation fixture\"");
  // The address alone cannot show a reload of the same page. The token was stored by the loaded
  // document, so a document that took its place is noticed even at the same address.
  const std::string token = js("return window.__pageToken");
  const AwayCase cases[] = {
      {"a form is submitted", "document.getElementById('submit')", ""},
      {"a script sets location to https", "document.getElementById('set-location')",
       "https://evil.example/location"},
      {"a script sets location to http", "document.getElementById('set-location-http')", ""},
      {"a script sets location to a data: document",
       "document.getElementById('set-location-data')", ""},
      {"an SVG anchor with xlink:href", "document.getElementById('svg-xlink')",
       "https://evil.example/svg-xlink"},
      {"an SVG anchor whose target is animated to _blank",
       "document.getElementById('svg-animated')", "https://evil.example/svg-animated"},
      {"an SVG anchor aimed at the top window", "document.getElementById('svg-top')",
       "https://evil.example/svg-top"},
      {"a frame's link aimed at the top window", "document.getElementById('frame')",
       "https://evil.example/from-frame"},
  };
  for (const AwayCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t openedBefore = opened_.size();
    const std::size_t callsBefore = callsOf("open_url").size();
    // These three counts are taken for each case, because they keep growing over the loop and only
    // the change tells what this click did.
    const int refusedBefore = host_->refusedNavigations();
    // The click goes 20 px in from the element's left edge. For the frame that point has to fall
    // on the link inside it.
    json point = json::parse(js(std::string("const r = ") + c.element +
                                ".getBoundingClientRect(); return [r.x + 20, r.y + r.height / 2]"));
    click(point[0].get<double>(), point[1].get<double>());
    // Each attempt is refused by the host or handed to the opener by the page's link
    // interception.
    // (The form is stopped inside the page, so for it there is nothing to wait for.)
    const bool form = std::string(c.what) == "a form is submitted";
    ASSERT_TRUE(form || spinUntil(
                            [&] {
                              return host_->refusedNavigations() > refusedBefore ||
                                     callsOf("open_url").size() > callsBefore;
                            },
                            10000))
        << "the attempt never reached the host";
    // There is no event to wait for when the page stops the form itself, so a fixed time has to
    // pass before its absence means anything.
    if (form) spinFor(1500);
    // The host may have refused or forwarded the attempt while something else is still on its way,
    // such as a second opening. The pause lets it show before the checks.
    spinFor(400);
    EXPECT_EQ(js("return location.href"), "\"kestrow://app/navigation\"");
    EXPECT_EQ(js("return window.__pageToken"), token) << "the page was replaced";
    if (*c.opened != '\0') {
      // Stops the test when nothing was added, so that back() is read only from a list that has an
      // entry.
      ASSERT_EQ(opened_.size(), openedBefore + 1);
      EXPECT_EQ(opened_.back(), c.opened);
    } else {
      EXPECT_EQ(opened_.size(), openedBefore) << opened_.back();
    }
  }
  EXPECT_EQ(js("return document.title"), "\"Navigation fixture\"");
  // The frame itself, from the interface's origin, loaded as usual.
  EXPECT_EQ(js("return document.getElementById('frame').contentDocument.title"),
            "\"Navigation fixture frame\"");
  // At most one report is accepted and none is accepted too. What is fixed is that any report must
  // be about the form.
  ASSERT_LE(cspViolations_.size(), 1u);
  for (const std::string& v : cspViolations_) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(v.rfind("form-action refused https://evil.example/collect", 0), 0u) << v;
  }
}

TEST_F(HostTest, APageCannotNavigateTheWindowWithoutTheOperator) {
  // The page moves itself from a timer once loaded: no click of the operator's behind it, so the
  // window stays and nothing opens either.
  open("kestrow://app/navigation?unprompted");
  // The refusal is counted even though nobody clicked. In the test before this one, a refused
  // https address went on to the opener because a click stood behind it; here the list of opened
  // addresses has to stay empty.
  ASSERT_TRUE(spinUntil([&] { return host_->refusedNavigations() > 0; }, 10000));
  spinFor(300);
  EXPECT_EQ(js("return location.href"), "\"kestrow://app/navigation?unprompted\"");
  // Shows that the page's own attempt was really run, so the unchanged address is not just the
  // result of a script that did nothing.
  EXPECT_EQ(js("return window.__unprompted"), "true");
  EXPECT_TRUE(opened_.empty());
}

TEST_F(HostTest, ThePrivateSchemeServesTheInterfaceWithItsContentSecurityPolicy) {
  expectCspViolations_ = true;
  open("kestrow://app/");
  // Covers the index, a route that falls back to it, a script and an image, so the policy has to
  // come with every kind of answer and not only with documents.
  for (const char* path : {"/", "/projects/42", "/assets/index-F1xture.js", "/favicon.svg"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(js(std::string("return (await fetch('") + path +
                 "')).headers.get('content-security-policy')"),
              json(contentSecurityPolicy(context_.config)).dump());
  }
  // Loading the interface must not break its own policy. This has to be checked before the
  // refusals are provoked below, since the same list collects those too.
  ASSERT_TRUE(cspViolations_.empty()) << cspViolations_.front();
  // Inline script, inline handlers and eval are refused, and each refusal is reported.
  EXPECT_EQ(js(R"(
    const s = document.createElement('script');
    s.textContent = 'window.__inline = true';
    document.body.appendChild(s);
    const img = document.createElement('img');
    img.setAttribute('onerror', 'window.__handler = true');
    img.src = 'data:,';
    document.body.appendChild(img);
    let evaluated = 'no';
    try { evaluated = window.eval('"yes"'); } catch (e) { evaluated = e.name; }
    await new Promise((r) => setTimeout(r, 300));
    return [window.__inline === true, window.__handler === true, evaluated];
  )"),
            "[false,false,\"EvalError\"]");
  // Three refusals are provoked: the inline script, the onerror handler and eval. Their reports
  // arrive on their own time, so the test waits for the third before it looks at them.
  ASSERT_TRUE(spinUntil([&] { return cspViolations_.size() >= 3; }, 5000));
  for (const std::string& v : cspViolations_) EXPECT_EQ(v.rfind("script-src", 0), 0u) << v;
}

// The real executable ----------------------------------------------------------------------------

TEST(HostProcess, VersionAndHelp) {
  gchar* out = nullptr;
  gint status = 0;
  const gchar* version[] = {KESTROW_EXE, "--version", nullptr};
  // A true result only says that the program was started and its output read. Whether it succeeded
  // is in status, which is checked separately below.
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(version), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, &out, nullptr, &status, nullptr));
  EXPECT_STREQ(out, "kestrow 0.2.18\n");
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));
  // Each spawn allocates a new output string that the caller has to free, so this one is released
  // before the variable is used again for the help text.
  g_free(out);
  const gchar* help[] = {KESTROW_EXE, "--help", nullptr};
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(help), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, &out, nullptr, &status, nullptr));
  EXPECT_NE(std::string(out).find("--url URL"), std::string::npos);
  g_free(out);
}

TEST(HostProcess, WithoutADisplayItSaysSo) {
  gchar* err = nullptr;
  gint status = 0;
  // env removes both display variables for the child only, and the test process keeps its own
  // display. Both have to go, because the toolkit could connect through either one.
  const gchar* argv[] = {"/usr/bin/env",    "-u",        "DISPLAY", "-u",
                         "WAYLAND_DISPLAY", KESTROW_EXE, nullptr};
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, nullptr, &err, &status, nullptr));
  // An exit code exists only when the process ended by itself. After a signal the next line would
  // read a meaningless number.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(std::string(err).find("no display"), std::string::npos) << err;
  g_free(err);
}

TEST(HostProcess, ContextFailureExitsWith101AndTheFatalMessage) {
  gchar* err = nullptr;
  gint status = 0;
  const gchar* argv[] = {KESTROW_BROKEN_EXE, nullptr};
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                           nullptr, nullptr, &err, &status, nullptr));
  EXPECT_TRUE(WIFEXITED(status));
  // The status 101 tells a failed application context apart from the 1 used for a missing display.
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(std::string(err).find("fatal: building the application context panicked: packaged "
                                  "file stored twice: /index.html"),
            std::string::npos)
      << err;
  g_free(err);
}

TEST(HostProcess, StartsAndPaintsThePackagedInterface) {
  const gchar* argv[] = {KESTROW_FIXTURE_EXE, "--packaged", "--report-first-paint", nullptr};
  GError* error = nullptr;
  GSubprocess* proc = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
  ASSERT_NE(proc, nullptr) << error->message;
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(proc));
  // Filled in by the callback further down. It lives on this function's stack, so the read has to
  // be finished before the function returns.
  struct Read {
    bool done = false;
    std::string line;
  } read;
  // The read is asynchronous so that the event loop keeps running while the child starts. Its
  // completion is delivered through that loop, which spinUntil drives.
  g_data_input_stream_read_line_async(
      lines, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Read*>(data);
        char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                          nullptr, nullptr);
        // The line is null at the end of the output or on an error. The read still counts as done,
        // so the wait ends early, and the empty text then fails the prefix check.
        if (line != nullptr) r->line = line;
        g_free(line);
        r->done = true;
      },
      &read);
  bool painted = spinUntil([&] { return read.done; }, 60000);
  // The child does not end by itself after painting, so it is stopped here whether or not its line
  // came. The wait that follows collects it.
  g_subprocess_send_signal(proc, SIGTERM);
  g_subprocess_wait(proc, nullptr, nullptr);
  // With the child gone its pipe closes, and that completes the pending read. Waiting for the
  // callback keeps it from writing into a variable that no longer exists.
  if (!painted) spinUntil([&] { return read.done; }, 10000);
  g_object_unref(lines);
  g_object_unref(proc);
  // Checked only after the child has been stopped and the objects released, because a failed
  // ASSERT returns at once and would skip both.
  ASSERT_TRUE(painted) << "no first paint within 60 s";
  EXPECT_EQ(read.line.rfind("first-paint ", 0), 0u) << read.line;
}

/// Starts the fixture host, waits for its first paint, performs `gesture` and expects the
/// application to quit with status 0.
void expectQuitsOn(const std::function<void(XInput&)>& gesture, const char* what) {
  XInput& input = XInput::get();
  ASSERT_TRUE(input.available()) << input.why();
  const gchar* argv[] = {KESTROW_FIXTURE_EXE, "--packaged", "--report-first-paint", nullptr};
  GError* error = nullptr;
  GSubprocess* proc = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
  ASSERT_NE(proc, nullptr) << error->message;
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(proc));
  bool painted = false;
  // Ends at the first line or at the end of the output, whichever comes first. The text of the
  // line is not looked at here; the test above checks it.
  g_data_input_stream_read_line_async(
      lines, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                          nullptr, nullptr);
        *static_cast<bool*>(data) = true;
        g_free(line);
      },
      &painted);
  ASSERT_TRUE(spinUntil([&] { return painted; }, 60000));
  // The gesture is sent only after the first paint, since input sent earlier would find no window
  // to receive it.
  gesture(input);
  bool exited = false;
  // Begun after the gesture. If the program has already ended by then, the wait completes all the
  // same.
  g_subprocess_wait_async(
      proc, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) { *static_cast<bool*>(data) = true; }, &exited);
  bool quit = spinUntil([&] { return exited; }, 20000);
  if (!quit) {
    // A program that is still running would hold the display and could receive the input of the
    // next test, so it is killed. The second wait lets the callback run while its flag still
    // exists.
    g_subprocess_force_exit(proc);
    spinUntil([&] { return exited; }, 10000);
  }
  EXPECT_TRUE(quit) << "the application did not quit on " << what;
  if (quit) {
    // A crash also ends the process. Only an ending by its own exit with status 0 counts as
    // quitting, and the status may be read only in that case.
    EXPECT_TRUE(g_subprocess_get_if_exited(proc));
    EXPECT_EQ(g_subprocess_get_exit_status(proc), 0);
  }
  g_object_unref(lines);
  g_object_unref(proc);
}

TEST(HostProcess, TheCloseButtonQuitsTheApplication) {
  expectQuitsOn(
      [](XInput& input) {
        // Without a window manager the window sits at the screen's top-left: the close button
        // is the first 12 px circle at (20, 20).
        input.moveToRoot(26, 26);
        // Lets the window notice the pointer over the button before the press, and the pause after
        // the press keeps the click from being instantaneous.
        spinFor(100);
        input.button(1, true);
        spinFor(50);
        input.button(1, false);
      },
      "its close button");
}

/// The pointer rests over the page (keys go to the window under it without a window manager),
/// then Ctrl + `key` is typed.
void typeIntoWindow(XInput& input, const char* key) {
  // The point lies in the middle of the page, away from the window buttons and the top band.
  input.moveToRoot(600, 400);
  spinFor(300);
  input.key("Control_L", true);
  input.key(key, true);
  input.key(key, false);
  input.key("Control_L", false);
}

TEST(HostProcess, CtrlQQuitsTheApplication) {
  expectQuitsOn([](XInput& input) { typeIntoWindow(input, "q"); }, "Ctrl+Q");
}

TEST(HostProcess, CtrlWClosesTheWindowAndSoQuits) {
  expectQuitsOn([](XInput& input) { typeIntoWindow(input, "w"); }, "Ctrl+W");
}

}  // namespace
}  // namespace kestrow::test
