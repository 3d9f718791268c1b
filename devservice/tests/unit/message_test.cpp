/*
 * Checks how a raw request becomes usable input: the target is split into a path and decoded
 * query, and the body is read as JSON and then field by field. Bad targets and addresses are
 * answered with false, while bad bodies raise a Problem that carries an HTTP status. Field errors
 * are collected and raised together at the end.
 */
#include "http/message.h"

#include <gtest/gtest.h>

#include "json_body.h"

namespace halcyr {
namespace {

TEST(Message, SplitsTargetAndDecodesQuery) {
  std::string path;
  std::map<std::string, std::string> query;
  // One target covers four rules: %2B decodes to a plus while a bare + becomes a space, the first
  // of two equal names wins, and a name without = gets an empty value.
  ASSERT_TRUE(split_target("/v1/handoff/inbound?principal_id=a%2Bb+c&x=1&x=2&flag", path, query));
  EXPECT_EQ(path, "/v1/handoff/inbound");
  EXPECT_EQ(query.at("principal_id"), "a+b c");
  EXPECT_EQ(query.at("x"), "1");
  EXPECT_EQ(query.at("flag"), "");
}

TEST(Message, RefusesBrokenTargets) {
  std::string path;
  std::map<std::string, std::string> query;
  EXPECT_FALSE(split_target("http://other/v1", path, query));
  EXPECT_FALSE(split_target("", path, query));
  EXPECT_FALSE(split_target("/v1?x=%zz", path, query));
  EXPECT_FALSE(split_target("/v1?x=%4", path, query));
}

TEST(Message, EmailShapeFollowsTheSignInForm) {
  for (const char* ok : {"a@b.c", "first.last@company.co.uk", "a@b.c.", "x+tag@sub.domain.io"}) {
    EXPECT_TRUE(is_email_shape(ok)) << ok;
  }
  for (const char* bad : {"", "a@b", "@b.c", "a@.c", "a b@c.d", "a@b@c.d", "a@b .c", "a@b."}) {
    EXPECT_FALSE(is_email_shape(bad)) << bad;
  }
}

Request json_request(std::string content_type, std::string body) {
  Request r;
  // An empty type leaves the header out, so that case tests a missing Content-Type and not an
  // empty one.
  if (!content_type.empty()) r.raw.set(beast_http::field::content_type, content_type);
  r.raw.body() = std::move(body);
  return r;
}

// Turns the outcome into a number: the status of the Problem thrown, or 200 when the body was
// accepted.
unsigned status_of(const Request& r) {
  try {
    read_json_object(r);
  } catch (const Problem& p) {
    return p.status();
  }
  return 200;
}

TEST(Message, JsonBodyProblems) {
  EXPECT_EQ(status_of(json_request("application/json", R"({"a":1})")), 200u);
  EXPECT_EQ(status_of(json_request("application/json; charset=utf-8", R"({})")), 200u);
  EXPECT_EQ(status_of(json_request("text/plain", R"({"a":1})")), 415u);
  EXPECT_EQ(status_of(json_request("", R"({"a":1})")), 415u);
  EXPECT_EQ(status_of(json_request("application/json", "")), 400u);
  EXPECT_EQ(status_of(json_request("application/json", "{\"a\":")), 400u);
  // Valid JSON of the wrong kind gives 422, while an empty or cut-off body gives 400.
  EXPECT_EQ(status_of(json_request("application/json", "[1,2]")), 422u);
}

TEST(Message, FieldsGatherEveryError) {
  const nlohmann::json body = {
      {"name", 5}, {"count", 3.5}, {"flag", "yes"}, {"long", std::string(20, 'x')}};
  BodyFields f(body);
  f.text("name", true, 10);
  f.integer("count", true, 0, 10);
  f.boolean("flag", true);
  f.text("long", true, 10);
  f.text("missing", true, 10);
  try {
    // The field checks above only note their errors; finish is the call that throws. The errors
    // keep the order of the checks, so index 0 is "name" and index 4 is "missing".
    f.finish();
    FAIL() << "expected a problem";
  } catch (const Problem& p) {
    EXPECT_EQ(p.status(), 422u);
    ASSERT_EQ(p.errors().size(), 5u);
    EXPECT_EQ(p.errors()[0].loc, nlohmann::json::array({"body", "name"}));
    EXPECT_EQ(p.errors()[4].msg, "is required");
    const auto doc = p.to_json("/x");
    EXPECT_EQ(doc["instance"], "/x");
    EXPECT_EQ(doc["errors"].size(), 5u);
  }
}

}  // namespace
}  // namespace halcyr
