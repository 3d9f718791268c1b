/*
 * Checks which action a key combination triggers and that the key table is consistent. An empty
 * action means the host does not bind the combination.
 */
#include "kestrow/desktop_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrow {
namespace {

struct KeyCase {
  std::string accelerator;
  std::string action;
};

class DesktopKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DesktopKeyTable, RunsItsAction) {
  EXPECT_EQ(desktopActionFor(GetParam().accelerator), GetParam().action);
}

// The bare "q" has no action although "<Control>q" has one, so the modifier is part of the match
// and ordinary typing is left alone.
INSTANTIATE_TEST_SUITE_P(Keys, DesktopKeyTable,
                         ::testing::Values(KeyCase{"<Control>q", "app.quit"},
                                           KeyCase{"<Control>w", "win.close"},
                                           // The web view's editing keys stay its own.
                                           KeyCase{"<Control>c", ""}, KeyCase{"<Control>x", ""},
                                           KeyCase{"<Control>v", ""}, KeyCase{"<Control>a", ""},
                                           KeyCase{"q", ""}));

TEST(DesktopKeys, NoAcceleratorRunsTwoActions) {
  std::set<std::string> seen;
  for (const DesktopKey& key : desktopKeys()) {
    EXPECT_FALSE(key.accelerators.empty()) << key.action;
    for (const std::string& accel : key.accelerators) {
      // insert reports false for a value already in the set, and the set spans the whole table, so
      // a repeat is caught within one entry as well as between two.
      EXPECT_TRUE(seen.insert(accel).second) << accel << " is bound twice";
    }
  }
}

}  // namespace
}  // namespace kestrow
