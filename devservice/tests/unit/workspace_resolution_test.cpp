/*
 * Runs resolve_workspace over a table of optional header values and membership lists, comparing
 * both the kind and the id of the choice it returns. A failing row prints its name, so the loop
 * carries on and still identifies the case.
 */
#include "workspace_resolution.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

using Kind = WorkspaceChoice::Kind;

TEST(WorkspaceResolution, Table) {
  // Order matters here: the rows without a named workspace expect ws_personal because it comes
  // first.
  const std::vector<Membership> two = {{"ws_personal", "Personal", "owner"},
                                       {"ws_demo", "Demo", "member"}};
  struct Case {
    const char* name;
    std::optional<std::string_view> header;
    std::vector<Membership> memberships;
    Kind kind;
    // Checked on refusals too: not_member hands back the requested id, no_workspace an empty one.
    std::string id;
  };
  const std::vector<Case> cases = {
      {"no header picks the first", std::nullopt, two, Kind::chosen, "ws_personal"},
      {"empty header picks the first", "", two, Kind::chosen, "ws_personal"},
      {"new picks the first", "new", two, Kind::chosen, "ws_personal"},
      {"a member workspace is kept", "ws_demo", two, Kind::chosen, "ws_demo"},
      {"a foreign workspace is refused", "ws_other", two, Kind::not_member, "ws_other"},
      {"case matters", "WS_DEMO", two, Kind::not_member, "WS_DEMO"},
      {"no memberships at all", "new", {}, Kind::no_workspace, ""},
      {"no memberships, named workspace", "ws_demo", {}, Kind::not_member, "ws_demo"},
  };
  for (const auto& c : cases) {
    const auto choice = resolve_workspace(c.header, c.memberships);
    EXPECT_EQ(choice.kind, c.kind) << c.name;
    EXPECT_EQ(choice.workspace_id, c.id) << c.name;
  }
}

}  // namespace
}  // namespace halcyr
