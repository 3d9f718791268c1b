// The desktop keyboard habits of the main window: which application or window action each key
// combination runs, in the accelerator syntax of the toolkit ("<Control>q").
#pragma once

#include <string>
#include <vector>

namespace kestrow {

struct DesktopKey {
  /// The detailed action name: "app.*" on the application, "win.*" on the main window.
  std::string action;
  /// The accelerators that run it.
  std::vector<std::string> accelerators;
};

/// Ctrl+Q quits the application, Ctrl+W closes the window. Copy, cut, paste and select-all are
/// the web view's own editing keys and are deliberately not bound here.
const std::vector<DesktopKey>& desktopKeys();

/// The action an accelerator runs, or "" when none.
std::string desktopActionFor(const std::string& accelerator);

}  // namespace kestrow
