// Flows over real sockets: create, read, list (all and per epic), update,
// attach to an epic, delete; graphs kept exactly as sent; workspaces kept
// apart; runs started from a saved flow name their steps after its nodes.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Percent-encodes each UTF-8 byte except letters, digits, '-', '_' and '.', so the result fits in
// a single path segment or a query value. A space becomes %20, '/' becomes %2F and the two bytes
// of 'α' become %CE%B1. The loop variable is unsigned because bytes above 127 would otherwise be
// negative, which breaks both isalnum and the index into hex.
std::string encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Each test gets its own service process and a freshly signed-in account, so the counts and orders
// the tests expect do not depend on which tests ran before.
class Flows : public ::testing::Test {
 protected:
  // Members initialise in declaration order: the port comes from the running service and the
  // sign-in needs the port, so this order must stay.
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "flows@example.com");

  // Sends a request as the fixture's user. A null body means no body and no JSON content type at
  // all, which lets the tables below use nullptr for GET and DELETE; a literal JSON null therefore
  // cannot be sent through here.
  Answer call(const std::string& method, const std::string& path, const json& body = nullptr,
              Headers more = {}) {
    if (body.is_null()) return send(port, method, path, bearer(user.token, more));
    return send_json(port, method, path, body, bearer(user.token, more));
  }
  // Returns the titles in the order the service lists them, so callers can check order as well as
  // content. It uses EXPECT because the ASSERT macros return without a value and cannot be used in
  // a function that returns one.
  std::vector<std::string> titles(const std::string& path) {
    const Answer a = call("GET", path);
    EXPECT_EQ(a.status, 200u) << a.body;
    std::vector<std::string> out;
    // Held by name: a range over a member of a temporary would outlive the temporary.
    const auto body = a.json();
    for (const auto& f : body["flows"]) out.push_back(f["title"]);
    return out;
  }
};

// A graph with fields the service knows nothing about, nested modules, edge
// extras and text that needs escaping: all of it must come back unchanged.
const json kGraph = {
    {"nodes",
     {{{"id", "task"}, {"type", "task"}, {"x", 220}, {"y", 520}, {"brief", "Say \"hi\" — <b>ü</b>"},
       {"attach", {{{"c", "#36A5FD"}, {"v", "repo"}}}}},
      {{"id", "mod1"}, {"type", "module"}, {"cap", "sub-flow"},
       {"subflow", {{"title", "Inner"}, {"nodes", {{{"id", "a"}, {"type", "action"}, {"models", {"m1", "m2"}}}}}, {"edges", json::array()}}}},
      {{"id", "run"}, {"type", "action"}, {"iters", 3}, {"gate", {{"risk", "repo_write"}}}, {"future", nullptr}}}},
    {"edges", {{"task", "mod1"}, {"mod1", "run", "label", "extra"}}},
    {"layout", "kept"}};

TEST_F(Flows, AFlowIsSavedReadUpdatedAndDeletedWithItsGraphUnchanged) {
  // The title is sent with blanks around it and must come back trimmed, while the graph must not
  // be touched.
  const Answer made = call("POST", "/v1/flows",
                           {{"title", "  Drift check "}, {"graph", kGraph}, {"schema_version", 1}, {"visibility", "private"}});
  ASSERT_EQ(made.status, 201u) << made.body;
  const std::string id = made.json()["flow_id"];
  EXPECT_EQ(made.header("location"), "/v1/flows/" + id);
  EXPECT_EQ(made.json()["title"], "Drift check");
  // This compares parsed values: array order, nulls and unknown fields count, but the order of
  // keys within an object does not.
  EXPECT_EQ(made.json()["graph"], kGraph);

  const Answer read = call("GET", "/v1/flows/" + id);
  ASSERT_EQ(read.status, 200u);
  EXPECT_EQ(read.json()["graph"], kGraph);

  // A deep copy, so kGraph stays as it was for the later PUT. Index 2 is the node "run", which
  // gains a key it did not have.
  json changed = kGraph;
  changed["nodes"][2]["label"] = "Execute";
  const Answer updated = call("PUT", "/v1/flows/" + id, {{"title", "Drift check 2"}, {"graph", changed}});
  ASSERT_EQ(updated.status, 200u) << updated.body;
  // Reads the flow again rather than relying on the PUT answer, so it is the stored graph that is
  // compared.
  EXPECT_EQ(call("GET", "/v1/flows/" + id).json()["graph"], changed);
  EXPECT_EQ(titles("/v1/flows").front(), "Drift check 2") << "the newest flow comes first";

  EXPECT_EQ(call("DELETE", "/v1/flows/" + id).status, 204u);
  // After the delete the id must be unknown to each method. The PUT carries a valid body so that a
  // 422 cannot take the place of the expected 404.
  for (const auto& [method, body] : std::vector<std::pair<std::string, json>>{
           {"GET", nullptr}, {"DELETE", nullptr}, {"PUT", {{"title", "x"}, {"graph", kGraph}}}}) {
    EXPECT_TRUE(is_problem(call(method, "/v1/flows/" + id, body), 404)) << method;
  }
  // Another test attaches to an epic that nobody created and gets 204, so the 404 here is about
  // the deleted flow and not about the epic.
  EXPECT_TRUE(is_problem(call("POST", "/v1/epics/EP-1/flows", {{"flow_id", id}}), 404));
}

TEST_F(Flows, BadBodiesAreRefusedWithEveryFieldNamedAndNothingStored) {
  const json nodes_ok = {{"nodes", json::array()}, {"edges", json::array()}};
  // Each row breaks one thing and keeps the other fields acceptable, so the refusal can be tied to
  // that row. The title of 301 letters means the longest accepted title is at most 300.
  const struct {
    json body;
    std::string field, why;
  } cases[] = {
      {{{"graph", nodes_ok}}, "title", "missing title"},
      {{{"title", "   "}, {"graph", nodes_ok}}, "title", "blank title"},
      {{{"title", std::string(301, 'a')}, {"graph", nodes_ok}}, "title", "long title"},
      {{{"title", "t"}}, "graph", "missing graph"},
      {{{"title", "t"}, {"graph", {{"edges", json::array()}}}}, "graph", "no nodes"},
      {{{"title", "t"}, {"graph", {{"nodes", {{{"type", "task"}}}}, {"edges", json::array()}}}}, "graph", "node without id"},
      {{{"title", "t"}, {"graph", {{"nodes", {{{"id", 3}, {"type", "task"}}}}, {"edges", json::array()}}}}, "graph", "numeric id"},
      {{{"title", "t"}, {"graph", {{"nodes", json::array()}, {"edges", {{"a"}}}}}}, "graph", "one-ended edge"},
      {{{"title", "t"}, {"graph", {{"nodes", json::array()}, {"edges", {{"a", 2}}}}}}, "graph", "edge to a number"},
      {{{"title", "t"}, {"graph", nodes_ok}, {"schema_version", 2}}, "schema_version", "unknown version"},
      {{{"title", "t"}, {"graph", nodes_ok}, {"visibility", "public"}}, "visibility", "unknown visibility"},
  };
  for (const auto& c : cases) {
    const Answer a = call("POST", "/v1/flows", c.body);
    // Stops at the first row that is not refused with 422; the row's reason is printed because the
    // bodies look much alike.
    ASSERT_TRUE(is_problem(a, 422)) << c.why << ": " << a.body;
    EXPECT_NE(a.body.find("\"" + c.field + "\""), std::string::npos) << c.why << ": " << a.body;
  }
  // An update cannot change what is fixed at creation.
  EXPECT_TRUE(is_problem(call("PUT", "/v1/flows/flow-drift-review",
                              {{"title", "t"}, {"graph", nodes_ok}, {"visibility", "workspace"}}), 422));
  // A new account already lists these two flows. The exact comparison shows that none of the
  // refused posts added a flow and that the refused PUT did not rename "Drift review" to "t".
  EXPECT_EQ(titles("/v1/flows"), (std::vector<std::string>{"Release notes", "Drift review"}));
}

TEST_F(Flows, EpicsListOnlyTheirAttachedFlows) {
  // Encoded, this is EP%207%2F%CE%B1. A bare slash would split the name into two path segments and
  // miss the route.
  const std::string epic = "EP 7/α";  // needs encoding in the path and the query
  const Answer made = call("POST", "/v1/flows", {{"title", "For the epic"}, {"graph", kGraph}});
  ASSERT_EQ(made.status, 201u);
  const std::string id = made.json()["flow_id"];
  // An epic without flows gives an empty list with status 200, not a 404; titles() checks the
  // status.
  EXPECT_TRUE(titles("/v1/flows?epic=" + encoded(epic)).empty());
  for (int i = 0; i < 2; ++i) {  // attaching twice changes nothing
    const Answer a = call("POST", "/v1/epics/" + encoded(epic) + "/flows", {{"flow_id", id}});
    EXPECT_EQ(a.status, 204u) << a.body;
  }
  // Comparing the whole list also catches a double entry left by the second attach.
  EXPECT_EQ(titles("/v1/flows?epic=" + encoded(epic)), std::vector<std::string>{"For the epic"});
  // "EP" is only the start of the epic's name, so the filter must match the whole name and not a
  // prefix.
  EXPECT_TRUE(titles("/v1/flows?epic=EP").empty());
  // The two flows a new account starts with plus the one made here; attaching does not take a flow
  // out of the full list.
  EXPECT_EQ(titles("/v1/flows").size(), 3u);
  // %20 decodes to a single blank. A blank epic is refused in the query as well as in the path,
  // instead of being treated as an epic with no flows.
  EXPECT_TRUE(is_problem(call("GET", "/v1/flows?epic=%20"), 422));
  EXPECT_TRUE(is_problem(call("POST", "/v1/epics/%20/flows", {{"flow_id", id}}), 422));
}

TEST_F(Flows, WorkspacesAndAccountsDoNotShareFlows) {
  const Answer made = call("POST", "/v1/flows", {{"title", "Mine"}, {"graph", kGraph}});
  const std::string id = made.json()["flow_id"];
  const SignedIn other = sign_in(port, "other-flows@example.com");
  // A valid update, so the other account's PUT is turned down for the flow it names and not for
  // its body.
  const json put = {{"title", "Taken"}, {"graph", kGraph}};
  // The other account gets 404 and not 403, the same answer as for an id that does not exist.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/flows/" + id, bearer(other.token)), 404));
  EXPECT_TRUE(is_problem(send_json(port, "PUT", "/v1/flows/" + id, put, bearer(other.token)), 404));
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/flows/" + id, bearer(other.token)), 404));
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/epics/E/flows", {{"flow_id", id}}, bearer(other.token)), 404));

  const json mine = call("GET", "/v1/workspaces").json()["workspaces"];
  // Guards the mine[1] below: the account must belong to at least two workspaces for this part to
  // mean anything.
  ASSERT_GE(mine.size(), 2u);
  const std::string second = mine[1]["workspace_id"];
  // Same user and token, but the header picks another workspace, so the flow is not found. A
  // workspace the user does not belong to is refused earlier, with 403.
  EXPECT_TRUE(is_problem(call("GET", "/v1/flows/" + id, nullptr, {{"X-Halcyr-Workspace", second}}), 404));
  EXPECT_TRUE(is_problem(call("GET", "/v1/flows", nullptr, {{"X-Halcyr-Workspace", "ws_not_mine"}}), 403));
  // Also shows that the other account's PUT and DELETE had no effect.
  EXPECT_EQ(call("GET", "/v1/flows/" + id).json()["title"], "Mine");
}

TEST_F(Flows, EachEndpointCanBeFaulted) {
  const Answer made = call("POST", "/v1/flows", {{"title", "Faulted"}, {"graph", kGraph}});
  const std::string id = made.json()["flow_id"];
  // The route is the pattern under which a fault is registered, with {id} written literally; the
  // path is the concrete address that is then called.
  const struct {
    std::string method, route, path;
    json body;
  } cases[] = {
      {"GET", "/v1/flows", "/v1/flows", nullptr},
      {"POST", "/v1/flows", "/v1/flows", {{"title", "t"}, {"graph", kGraph}}},
      {"GET", "/v1/flows/{id}", "/v1/flows/" + id, nullptr},
      {"PUT", "/v1/flows/{id}", "/v1/flows/" + id, {{"title", "t"}, {"graph", kGraph}}},
      {"DELETE", "/v1/flows/{id}", "/v1/flows/" + id, nullptr},
      {"POST", "/v1/epics/{epic}/flows", "/v1/epics/E/flows", {{"flow_id", id}}},
  };
  for (const auto& c : cases) {
    // With times set to 1 the fault is used up by the next matching call, so it is set right
    // before each one. That is also why the plain GET after the loop succeeds although its route
    // was faulted earlier.
    ASSERT_EQ(send_json(port, "POST", "/_dev/faults",
                        {{"method", c.method}, {"path", c.route}, {"status", 503}, {"times", 1}}).status, 201u);
    EXPECT_TRUE(is_problem(call(c.method, c.path, c.body), 503)) << c.method << " " << c.route;
  }
  // Nothing was done while faulted: the flow is still there under its old title.
  EXPECT_EQ(call("GET", "/v1/flows/" + id).json()["title"], "Faulted");
}

TEST_F(Flows, ARunOfASavedFlowNamesItsStepsAfterTheNodes) {
  // In braces the edges {{"task", "stepA"}, {"stepA", "out"}} would turn into the object {"task":
  // "stepA", "stepA": "out"}. kGraph can use braces because its second edge has four items, which
  // rules out the object reading.
  const json graph = {
      {"nodes", {{{"id", "task"}, {"type", "task"}, {"brief", "b"}},
                 {{"id", "stepA"}, {"type", "action"}, {"cap", "First"}, {"agent", "qa-backend"}, {"models", {"canonry"}}},
                 {{"id", "out"}, {"type", "output"}}}},
      // Spelled as arrays: pairs of strings in braces would make an object.
      {"edges", json::array({json::array({"task", "stepA"}), json::array({"stepA", "out"})})}};
  const Answer made = call("POST", "/v1/flows", {{"title", "Runnable"}, {"graph", graph}});
  ASSERT_EQ(made.status, 201u) << made.body;
  const std::string id = made.json()["flow_id"];
  const Answer run = send_json(port, "POST", "/v1/runs", {{"flow_id", id}},
                               bearer(user.token, {{"Idempotency-Key", "flow-run-1"}}));
  ASSERT_EQ(run.status, 201u) << run.body;
  const Answer record = call("GET", "/v1/runs/" + run.json()["run_id"].get<std::string>() + "/trace");
  ASSERT_EQ(record.status, 200u);
  // The step is named "flow:" plus the node's id, "stepA", and not after its caption "First".
  EXPECT_NE(record.body.find("flow:stepA"), std::string::npos) << record.body;
}

}  // namespace
}  // namespace halcyr::testing
