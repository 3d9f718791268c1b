/*
 * Holds the desktop shortcuts and finds the action for an accelerator, by exact text: "<Control>q"
 * gives "app.quit", an unlisted spelling gives "".
 */
#include "kestrow/desktop_keys.h"

namespace kestrow {

const std::vector<DesktopKey>& desktopKeys() {
  static const std::vector<DesktopKey> keys = {
      {"app.quit", {"<Control>q"}},
      {"win.close", {"<Control>w"}},
  };
  return keys;
}

std::string desktopActionFor(const std::string& accelerator) {
  for (const DesktopKey& key : desktopKeys()) {
    for (const std::string& accel : key.accelerators) {
      if (accel == accelerator) return key.action;
    }
  }
  return "";
}

}  // namespace kestrow
