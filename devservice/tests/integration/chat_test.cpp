// The chat conversation over real sockets: send, list, load, compaction,
// memory, deletion, attachments, workspace and account isolation, and the
// assistant's test controls and failure faults.
#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>

#include "base64.h"
#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Runs whole chat conversations against a live service and checks what its routes store and
// return. Most tests send turns through `say`, which yields the updated session, and then read the
// list, the session or the workspace memory again to compare. Headers choose the account and
// workspace, which decide what a request can see. Test routes move the clock, fix the assistant's
// next reply or inject failures, so their effect has to be set up before the request it is meant
// for. The persistence test stands apart and runs two services in turn on one data file.
constexpr long long kDay = 24LL * 60 * 60 * 1000;

// Each test gets a new service and one signed-in user. The port is read from the service and the
// sign-in uses the port, so the members depend on their order.
class Chat : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "chat@example.com");

  // An empty workspace name sends no workspace header at all and leaves the choice to the service.
  Headers as(const SignedIn& who, const std::string& workspace = "") const {
    return workspace.empty() ? bearer(who.token)
                             : bearer(who.token, {{"X-Halcyr-Workspace", workspace}});
  }
  // Returns only the session part of the answer. A failed status is recorded, not fatal, because
  // ASSERT cannot be used in a function that returns a value.
  json say(const json& body, const Headers& headers) {
    const auto a = send_json(port, "POST", "/v1/chat", body, headers);
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json()["session"];
  }
  // A null session id starts a new chat and an existing id continues that chat, so leaving out the
  // second argument opens another chat on each call.
  json say(const std::string& text, const json& session_id = nullptr) {
    return say({{"session_id", session_id}, {"text", text}}, as(user));
  }
  json list(const Headers& headers) {
    return send(port, "GET", "/v1/chat/sessions", headers).json();
  }
  // Registers a fault for later requests. If that fails, only this helper returns early, and the
  // test goes on with the failure recorded.
  void arm(const json& fault) {
    ASSERT_EQ(send_json(port, "POST", "/_dev/faults", fault).status, 201u);
  }
};

TEST_F(Chat, SendStartsAChatAndContinuesIt) {
  // The outer spaces test the trimming. The title is cut from the trimmed text, otherwise the two
  // leading spaces would shift its 42 characters.
  const json first =
      say("  Show me a table and some math please, it is a long-standing question  ");
  const std::string id = first["id"];
  EXPECT_TRUE(id.starts_with("cs_"));
  EXPECT_EQ(first["title"], "Show me a table and some math please, it i");  // 42 characters
  ASSERT_EQ(first["messages"].size(), 2u);
  // Compares the whole object, so a plain text message may not carry further fields such as an
  // empty attachment list.
  EXPECT_EQ(
      first["messages"][0],
      (json{{"who", "user"},
            {"text", "Show me a table and some math please, it is a long-standing question"}}));
  EXPECT_EQ(first["messages"][1]["who"], "halcyr");
  const std::string reply = first["messages"][1]["text"];
  // The reply names what was found in the text; "long" comes from the word long-standing.
  EXPECT_TRUE(reply.starts_with("Here you go — table, math and long.")) << reply;
  EXPECT_EQ(first["ctx"]["estimated"], false);

  const json second =
      say({{"session_id", id}, {"text", "ultrathink: links"}, {"think", true}}, as(user));
  EXPECT_EQ(second["id"], id);
  ASSERT_EQ(second["messages"].size(), 4u);
  // Index 3 is the second reply, as each turn adds a user message and then an answer.
  EXPECT_EQ(second["messages"][3]["thought"], true);
  EXPECT_EQ(second["messages"][3]["acts"][0]["h"], "/runs/run_demo_1");
  EXPECT_GT(second["ctx"]["pct"].get<int>(), first["ctx"]["pct"].get<int>());
  // Allows equality, because both turns can fall on the same clock value.
  EXPECT_GE(second["ts"].get<long long>(), first["ts"].get<long long>());

  const auto loaded = send(port, "GET", "/v1/chat/sessions/" + id, as(user));
  ASSERT_EQ(loaded.status, 200u);
  EXPECT_EQ(loaded.json()["session"], second);
  EXPECT_FALSE(loaded.header("x-halcyr-workspace").empty());
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions/cs_nope", as(user)), 404));
  EXPECT_TRUE(is_problem(
      send_json(port, "POST", "/v1/chat", {{"session_id", "cs_nope"}, {"text", "hi"}}, as(user)),
      404));
}

TEST_F(Chat, ListIsNewestFirstAndCarriesTheTenNewestTranscripts) {
  std::vector<std::string> ids;
  for (int i = 0; i < 11; ++i) {
    ids.push_back(say("chat number " + std::to_string(i))["id"]);
    // Sets the chats a second apart. With equal times the order of the list would not be certain.
    send_json(port, "POST", "/_dev/clock", {{"advance_ms", 1000}});
  }
  const json l = list(as(user));
  ASSERT_EQ(l["sessions"].size(), 11u);
  EXPECT_EQ(l["sessions"][0]["id"], ids[10]);
  // With eleven chats, positions 0 to 9 carry their messages, and position 10, the oldest, is
  // listed without them.
  EXPECT_EQ(l["sessions"][9]["messages"].size(), 2u);
  EXPECT_FALSE(l["sessions"][10].contains("messages"));
  EXPECT_EQ(l["sessions"][10]["id"], ids[0]);
  EXPECT_EQ(l["memory"], json::object());
  EXPECT_TRUE(l["picture"].is_null());
  // A turn in the oldest chat makes it the newest.
  say("again", ids[0]);
  EXPECT_EQ(list(as(user))["sessions"][0]["id"], ids[0]);
}

TEST_F(Chat, CompactionIsSuggestedThenFoldsIntoMemory) {
  json chat = say("Why does checkout fail after the deploy?");
  const std::string id = chat["id"];
  // Keeps talking until the service suggests folding, but at most four more turns, so a missing
  // suggestion fails at the ASSERT and does not loop forever.
  for (int i = 0; i < 4 && !chat["ctx"]["compact_suggested"].get<bool>(); ++i)
    chat = say("Check the pool size " + std::to_string(i) + ".", id);
  ASSERT_TRUE(chat["ctx"]["compact_suggested"].get<bool>()) << chat["ctx"];
  const std::string token = chat["ctx"]["compact_token"];
  // Needed as a number because the loop may end after a varying count of turns. With three turns
  // it is 6, and keeping 4 then folds 2.
  const std::size_t before = chat["messages"].size();

  const auto a = send_json(port, "POST", "/v1/chat/compact",
                           {{"session_id", id}, {"keep", 4}, {"compact_token", token}}, as(user));
  ASSERT_EQ(a.status, 200u) << a.body;
  const json folded = a.json()["session"];
  // One marker for the folded part plus the four messages kept.
  ASSERT_EQ(folded["messages"].size(), 5u);
  EXPECT_EQ(folded["messages"][0]["who"], "compact");
  EXPECT_EQ(folded["messages"][0]["count"], before - 4);
  EXPECT_EQ(folded["messages"][0]["topic"]["id"], "debug");
  // The kept part starts right behind the marker and is unchanged: with 6 messages before, entry 1
  // equals the old entry 4.
  EXPECT_EQ(folded["messages"][1], chat["messages"][before - 4]);
  EXPECT_FALSE(folded["ctx"]["compact_suggested"].get<bool>());

  json memory = send(port, "GET", "/v1/chat/memory", as(user)).json();
  // The topic id on the marker is also the key under which the memory files it.
  ASSERT_TRUE(memory["memory"].contains("debug"));
  EXPECT_EQ(memory["memory"]["debug"]["signals"][0]["gist"],
            "Why does checkout fail after the deploy?");
  EXPECT_GE(memory["memory"]["debug"]["count"].get<int>(), 1);
  EXPECT_EQ(memory["picture"]["stale"], false);
  EXPECT_NE(memory["picture"]["text"].get<std::string>().find("Diagnostics"), std::string::npos);

  // Nothing left to fold beyond what is kept: the chat stays as it is.
  const auto again =
      send_json(port, "POST", "/v1/chat/compact", {{"session_id", id}, {"keep", 4}}, as(user));
  // This second request carries no token and still succeeds. The marker is not counted as
  // something to fold, so four messages against a keep of 4 leave nothing to do.
  EXPECT_EQ(again.json()["session"]["messages"], folded["messages"]);

  // Puts the next turn clearly later than the fold, which is what makes the picture out of date.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 1000}});
  say("One more thing.", id);
  EXPECT_EQ(send(port, "GET", "/v1/chat/memory", as(user)).json()["picture"]["stale"], true);

  // Folding the whole chat keeps earlier markers and adds one for the rest.
  const json whole =
      send_json(port, "POST", "/v1/chat/compact", {{"session_id", id}, {"keep", 0}}, as(user))
          .json()["session"];
  ASSERT_EQ(whole["messages"].size(), 2u);
  // The four messages kept earlier plus the two of the extra turn make 6. The first marker stays
  // in front and is not counted in.
  EXPECT_EQ(whole["messages"][1]["count"], 6);
  EXPECT_EQ(send(port, "GET", "/v1/chat/memory", as(user)).json()["picture"]["stale"], false);
}

TEST_F(Chat, CompactAllFoldsEveryChatAndDeleteRemovesOne) {
  // The wording matters: this text is filed under "drift" and the next one under "project", which
  // gives two separate memory entries.
  const std::string drift = say("Sync the API spec with the docs.")["id"];
  say("Ship the tenant rollout.");
  const std::string gone = say("hello")["id"];
  // Deleted before everything is folded, so its text must not add a third entry to the memory.
  ASSERT_EQ(send(port, "DELETE", "/v1/chat/sessions/" + gone, as(user)).status, 204u);
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/chat/sessions/" + gone, as(user)), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions/" + gone, as(user)), 404));
  EXPECT_EQ(list(as(user))["sessions"].size(), 2u);

  const auto all = send(port, "POST", "/v1/chat/compact-all", as(user, ""), "");
  ASSERT_EQ(all.status, 200u) << all.body;
  const json memory = all.json()["memory"];
  EXPECT_EQ(memory.size(), 2u);
  EXPECT_EQ(memory["drift"]["signals"][0]["gist"], "Sync the API spec with the docs.");
  EXPECT_EQ(memory["project"]["count"], 1);
  EXPECT_FALSE(all.json()["picture"]["text"].get<std::string>().empty());
  // Folding all chats removes them from the list, unlike folding a single chat, which leaves it in
  // place with a marker.
  EXPECT_TRUE(list(as(user))["sessions"].empty());
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions/" + drift, as(user)), 404));
  EXPECT_EQ(list(as(user))["memory"], memory);
}

TEST_F(Chat, AttachmentsAreStoredAndServedBackOnlyToTheirOwner) {
  // The length is given because the bytes include zeros, and a string built from the bare literal
  // would end at the first one. The count is 8 for the signature, 4 up to the carriage return and
  // 4 for IHDR.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const json chat =
      say({{"session_id", nullptr},
           {"text", ""},
           {"attachments",
            {{{"name", "dot.png"}, {"mime", "image/png"}, {"data_b64", base64_encode(png)}},
             {{"name", "notes.py"},
              {"mime", "text/x-python"},
              {"data_b64", base64_encode("print(1)\n")}}}}},
          as(user));
  // There is no text to take a title from, so the name of the first file serves.
  EXPECT_EQ(chat["title"], "dot.png");
  const json message = chat["messages"][0];
  EXPECT_EQ(message["text"], "[attached: dot.png, notes.py]");
  ASSERT_EQ(message["attachments"].size(), 2u);
  const json file = message["attachments"][0];
  EXPECT_EQ(file["size_bytes"], 16);
  EXPECT_EQ(file["url"], "/v1/chat/attachments/" + file["attachment_id"].get<std::string>());
  // The field is left out while the file can be fetched, and appears as true once it has run out.
  EXPECT_FALSE(file.contains("expired"));
  EXPECT_TRUE(chat["messages"][1]["text"].get<std::string>().starts_with("I received 2 files:"));

  const auto bytes = send(port, "GET", file["url"], as(user));
  ASSERT_EQ(bytes.status, 200u);
  EXPECT_EQ(bytes.body, png);
  EXPECT_EQ(bytes.header("content-type"), "image/png");
  EXPECT_EQ(bytes.header("x-content-type-options"), "nosniff");

  const auto other = sign_in(port, "other@example.com");
  // Another account and another workspace both get 404, which does not reveal that the file
  // exists. Only a request without a token gets 401.
  EXPECT_TRUE(is_problem(send(port, "GET", file["url"], as(other)), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", file["url"], as(user, "ws_demo")), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", file["url"]), 401));

  // After 30 days only the name remains.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 31 * kDay}});
  // A new sign-in is required, since the first token ran out after seven days.
  const auto later = sign_in(port, "chat@example.com");
  const json reloaded =
      send(port, "GET", "/v1/chat/sessions/" + chat["id"].get<std::string>(), as(later))
          .json()["session"];
  EXPECT_EQ(reloaded["messages"][0]["attachments"][0]["expired"], true);
  // While the chat still refers to the file the answer is 410, gone. Once the chat is deleted
  // below, the same address is simply unknown and gives 404.
  EXPECT_TRUE(is_problem(send(port, "GET", file["url"], as(later)), 410));

  // Deleting the chat deletes its files.
  send(port, "DELETE", "/v1/chat/sessions/" + chat["id"].get<std::string>(), as(later));
  EXPECT_TRUE(is_problem(send(port, "GET", file["url"], as(later)), 404));
}

TEST_F(Chat, LargeAttachmentsPassTheBodyLimitOfThisRouteOnly) {
  // Base64 turns every 3 bytes into 4 characters, so these 3,145,728 bytes travel as 4,194,304,
  // well above the 2 MiB body refused on the compact route.
  const std::string three_mib(3 * 1024 * 1024, 'x');
  const json body = {{"session_id", nullptr},
                     {"text", "big"},
                     {"attachments",
                      {{{"name", "big.pdf"},
                        {"mime", "application/pdf"},
                        {"data_b64", base64_encode(three_mib)}}}}};
  const auto a = send_json(port, "POST", "/v1/chat", body, as(user));
  // Shortened so that a failure does not print megabytes.
  ASSERT_EQ(a.status, 200u) << a.body.substr(0, 200);
  EXPECT_EQ(a.json()["session"]["messages"][0]["attachments"][0]["size_bytes"], 3 * 1024 * 1024);
  // Other routes keep the small limit; this one refuses past 40 MiB before reading the body.
  EXPECT_TRUE(is_problem(
      send_json(port, "POST", "/v1/chat/compact",
                {{"session_id", std::string(2 * 1024 * 1024, 'x')}, {"keep", 0}}, as(user)),
      413));
  // Announces 50,000,000 bytes, above 40 MiB (41,943,040), and sends none of them. The refusal can
  // therefore only come from the headers; a service that waited for the body would leave this
  // request hanging.
  const std::string raw =
      send_raw(port, "POST /v1/chat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nAuthorization: Bearer " + user.token +
                         "\r\nContent-Type: application/json\r\nContent-Length: 50000000\r\n\r\n");
  EXPECT_TRUE(raw.starts_with("HTTP/1.1 413")) << raw.substr(0, 80);
}

TEST_F(Chat, ChatsBelongToOneAccountInOneWorkspaceAndMemoryToTheWorkspace) {
  const auto other = sign_in(port, "teammate@example.com");
  // One chat goes into ws_demo and the next into the user's default workspace, so each list must
  // show exactly one, and not the same one.
  const std::string mine = say({{"session_id", nullptr}, {"text", "Fix the crash in the demo"}},
                               as(user, "ws_demo"))["id"];
  say("Personal note");

  const json demo = list(as(user, "ws_demo"));
  ASSERT_EQ(demo["sessions"].size(), 1u);
  EXPECT_EQ(demo["sessions"][0]["id"], mine);
  EXPECT_EQ(list(as(user))["sessions"].size(), 1u);
  EXPECT_NE(list(as(user))["sessions"][0]["id"], mine);

  // A teammate in the same workspace cannot read, continue, fold or delete it.
  EXPECT_TRUE(list(as(other, "ws_demo"))["sessions"].empty());
  EXPECT_TRUE(
      is_problem(send(port, "GET", "/v1/chat/sessions/" + mine, as(other, "ws_demo")), 404));
  // The teammate may use the workspace, so the answers are 404 for the chat and not 403. A
  // workspace the user does not belong to is refused with 403 further down.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/chat", {{"session_id", mine}, {"text", "x"}},
                                   as(other, "ws_demo")),
                         404));
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/chat/compact",
                                   {{"session_id", mine}, {"keep", 0}}, as(other, "ws_demo")),
                         404));
  EXPECT_TRUE(
      is_problem(send(port, "DELETE", "/v1/chat/sessions/" + mine, as(other, "ws_demo")), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions/" + mine, as(user)),
                         404));  // not in the other workspace
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions", as(user, "ws_not_mine")), 403));

  // The workspace memory is shared by its members, and only by them.
  ASSERT_EQ(send_json(port, "POST", "/v1/chat/compact", {{"session_id", mine}, {"keep", 0}},
                      as(user, "ws_demo"))
                .status,
            200u);
  // The fold just before was done by the chat's owner, yet the teammate, who could not open the
  // chat, sees its topic in the memory.
  EXPECT_TRUE(send(port, "GET", "/v1/chat/memory", as(other, "ws_demo"))
                  .json()["memory"]
                  .contains("debug"));
  // The personal note was never folded and the other fold belongs to ws_demo, so this memory is
  // still empty.
  EXPECT_EQ(send(port, "GET", "/v1/chat/memory", as(user)).json()["memory"], json::object());
}

TEST_F(Chat, NextTextAndLatencyControls) {
  ASSERT_EQ(
      send_json(port, "POST", "/_dev/assistant/next", {{"text", "| a |\n|---|\n| $x^2$ |"}}).status,
      200u);
  EXPECT_EQ(send(port, "GET", "/_dev/assistant").json()["next"], "| a |\n|---|\n| $x^2$ |");
  const json exact = say("table")["messages"][1];
  // The prepared text comes back unaltered and without added fields, although the word "table"
  // would normally shape the reply.
  EXPECT_EQ(exact, (json{{"who", "halcyr"}, {"text", "| a |\n|---|\n| $x^2$ |"}}));
  EXPECT_TRUE(say("table")["messages"][1]["text"].get<std::string>().starts_with(
      "Here you go"));  // used once

  const auto set = send_json(port, "POST", "/_dev/assistant", {{"latency_ms", 30}});
  // `next` is null again because the prepared text was used by the first send.
  EXPECT_EQ(set.json(), (json{{"latency_ms", 30}, {"next", nullptr}}));
  EXPECT_EQ(say("hi")["messages"].size(), 2u);  // delayed, then answered as usual
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/assistant", {{"latency_ms", 60001}}), 422));

  // Leaves a prepared text unused and the latency at 30, so the reset has both settings to clear.
  send_json(port, "POST", "/_dev/assistant/next", {{"text", "x"}});
  send(port, "POST", "/_dev/reset");
  EXPECT_EQ(send(port, "GET", "/_dev/assistant").json(),
            (json{{"latency_ms", 0}, {"next", nullptr}}));
}

TEST_F(Chat, FailureFaultsOnASend) {
  const json body = {{"session_id", nullptr}, {"text", "hi"}};
  // Each fault is armed for a single use. A leftover one would hit the next send and blur which
  // failure is being tested.
  arm({{"method", "POST"}, {"path", "/v1/chat"}, {"status", 413}, {"body", "empty"}, {"times", 1}});
  const auto too_large = send_json(port, "POST", "/v1/chat", body, as(user));
  EXPECT_EQ(too_large.status, 413u);
  EXPECT_TRUE(too_large.body.empty());

  // With no body kind given, the fault answers as a regular problem with a detail text. The "json"
  // kind below answers without one.
  arm({{"method", "POST"}, {"path", "/v1/chat"}, {"status", 500}, {"times", 1}});
  const auto with_detail = send_json(port, "POST", "/v1/chat", body, as(user));
  EXPECT_TRUE(is_problem(with_detail, 500));
  EXPECT_EQ(with_detail.json()["detail"], "Injected fault.");

  arm({{"method", "POST"}, {"path", "/v1/chat"}, {"status", 502}, {"body", "json"}, {"times", 1}});
  const auto without_detail = send_json(port, "POST", "/v1/chat", body, as(user));
  EXPECT_EQ(without_detail.status, 502u);
  EXPECT_FALSE(without_detail.json().contains("detail"));

  arm({{"method", "POST"}, {"path", "/v1/chat"}, {"drop", true}, {"times", 1}});
  // A dropped connection gives no answer to inspect, so the client's exception is the expected
  // result.
  EXPECT_THROW(send_json(port, "POST", "/v1/chat", body, as(user)), boost::system::system_error);

  // None of these reached the store; the next send does.
  EXPECT_TRUE(list(as(user))["sessions"].empty());
  // Sent with no fault left, to show that the empty list came from the failures and not from a
  // store that had stopped working.
  say("hi");
  EXPECT_EQ(list(as(user))["sessions"].size(), 1u);
}

TEST_F(Chat, BadInputIsRefusedAndChangesNothing) {
  // Creates the one chat that the bad requests aim at, so a partial write would show up in it.
  const std::string id = say("keep me")["id"];
  // Needed because `send` takes the body as raw text, which lets the test send JSON that is cut
  // short.
  const auto headers = bearer(user.token, {{"Content-Type", "application/json"}});
  // Text that does not parse gives 400, valid JSON of the wrong shape gives 422, and a content
  // type other than JSON gives 415.
  EXPECT_TRUE(is_problem(send(port, "POST", "/v1/chat", headers, "{\"text\": "), 400));
  EXPECT_TRUE(is_problem(send(port, "POST", "/v1/chat", headers, "[1, 2]"), 422));
  EXPECT_TRUE(is_problem(
      send(port, "POST", "/v1/chat", bearer(user.token, {{"Content-Type", "text/plain"}}), "{}"),
      415));
  // Covers wrong types, broken base64, a MIME type with a line break and an unknown session id.
  // The MIME type is served back as the content type header, so a line break in it could start a
  // header of its own.
  for (const json& bad :
       {json{{"session_id", id}, {"text", 12}}, json{{"session_id", 7}, {"text", "x"}},
        json{{"session_id", id},
             {"text", "x"},
             {"attachments", {{{"name", "a"}, {"mime", "text/plain"}, {"data_b64", "%%%%"}}}}},
        json{{"session_id", id},
             {"text", "x"},
             {"attachments", {{{"name", "a"}, {"mime", "x\r\nEvil: 1"}, {"data_b64", ""}}}}},
        json{{"session_id", "' OR 1=1 --"}, {"text", "x"}}}) {
    const auto a = send_json(port, "POST", "/v1/chat", bad, as(user));
    // Both statuses are accepted because an id of the right type that matches no chat is a 404,
    // while malformed fields are a 422.
    EXPECT_TRUE(a.status == 422 || a.status == 404) << bad.dump() << " -> " << a.status;
  }
  EXPECT_TRUE(is_problem(
      send_json(port, "POST", "/v1/chat/compact", {{"session_id", id}, {"keep", "all"}}, as(user)),
      422));
  // %ZZ is not a valid percent escape, so the path itself is malformed and the answer is 400, not
  // a missing chat.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/chat/sessions/%ZZ", as(user)), 400));
  const json l = list(as(user));
  ASSERT_EQ(l["sessions"].size(), 1u);
  // Two messages are the first turn alone, so none of the refused sends added to the chat.
  EXPECT_EQ(l["sessions"][0]["messages"].size(), 2u);
}

TEST(ChatPersistence, ChatsFilesAndMemorySurviveARestart) {
  const auto dir = scratch_dir("chat-data");
  const std::string file = (dir / "devservice.sqlite3").string();
  // Starts with a zero byte and has bytes that are not valid UTF-8, so the file must be stored as
  // raw data. The length 11 is 4 single bytes plus the 7 of " binary".
  const std::string bytes("\0\x01\xfe\xff binary", 11);
  // Declared outside the blocks because the token and the file address from the first service are
  // used against the second.
  SignedIn user;
  json chat;
  {
    Devservice service{{"--data", file}};
    user = sign_in(service.port(), "keep-chat@example.com");
    chat = send_json(service.port(), "POST", "/v1/chat",
                     {{"session_id", nullptr},
                      {"text", "Sync the API spec"},
                      {"attachments",
                       {{{"name", "b.bin"},
                         {"mime", "application/octet-stream"},
                         {"data_b64", base64_encode(bytes)}}}}},
                     bearer(user.token))
               .json()["session"];
    send_json(service.port(), "POST", "/v1/chat",
              {{"session_id", chat["id"]}, {"text", "and the docs"}}, bearer(user.token));
    // Two turns make four messages, and keeping 2 folds the first turn, the one with the
    // attachment. The file must outlast that fold as well as the restart.
    send_json(service.port(), "POST", "/v1/chat/compact", {{"session_id", chat["id"]}, {"keep", 2}},
              bearer(user.token));
    // The first service has to end with exit code 0 before the second one opens the same data
    // file.
    EXPECT_EQ(service.stop(), 0);
  }
  {
    Devservice service{{"--data", file}};
    // Uses the token issued by the first service, so sign-ins survive the restart too.
    const json l = send(service.port(), "GET", "/v1/chat/sessions", bearer(user.token)).json();
    ASSERT_EQ(l["sessions"].size(), 1u);
    EXPECT_EQ(l["sessions"][0]["messages"][0]["who"], "compact");
    EXPECT_TRUE(l["memory"].contains("drift"));
    // The address comes from the session saved before the fold, since the message that carried it
    // is now behind the marker.
    const auto got = send(service.port(), "GET", chat["messages"][0]["attachments"][0]["url"],
                          bearer(user.token));
    EXPECT_EQ(got.body, bytes);
  }
  // Runs after the block has destroyed the second service, so the directory is no longer needed.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace halcyr::testing
