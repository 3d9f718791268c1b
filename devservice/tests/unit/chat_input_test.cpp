/*
 * Pins down how a chat request body becomes typed input and which bodies are turned away.
 * Attachments travel as base64 inside the JSON, so the strict decoder is tested first and
 * parse_send is tested on top of it. Bad input arrives as a thrown Problem: 422 with the location
 * of each faulty field, or 413 with a readable sentence when files are too large. The helpers
 * catch that exception and turn it into plain values that tables can compare. The last tests cover
 * compaction requests and the text shown for a message.
 */
#include "chat/input.h"

#include <gtest/gtest.h>

#include "base64.h"
#include "problem.h"

namespace halcyr {
namespace {

using nlohmann::json;

TEST(Base64, RoundTripsAndRefusesAnythingLoose) {
  // Lengths 0 to 4 cover each padding case: one byte left over needs two '=' signs, two bytes need
  // one, and three need none. The last string is given its length because it starts with a NUL.
  for (const std::string bytes : {std::string(), std::string("f"), std::string("fo"),
                                  std::string("foo"), std::string("\0\xff\x10z", 4)}) {
    std::string back;
    ASSERT_TRUE(base64_decode(base64_encode(bytes), back));
    EXPECT_EQ(back, bytes);
  }
  EXPECT_EQ(base64_encode("hello"), "aGVsbG8=");
  std::string out;
  // In order: missing padding, a space inside, a character of the URL alphabet, too much padding,
  // padding before data, a second block after the padding, and a trailing newline.
  for (const char* bad :
       {"aGVsbG8", "aGVs bG8=", "aGVsbG8-", "a===", "aG=sbG8=", "aGVsbG8=aGVs", "aGVs\n"}) {
    EXPECT_FALSE(base64_decode(bad, out)) << bad;
  }
}

// Gives the locations of the refused fields in the order they were reported. An empty result means
// that the body was accepted.
std::vector<std::string> failed_fields(const json& body) {
  try {
    parse_send(body);
  } catch (const Problem& p) {
    EXPECT_EQ(p.status(), 422u);
    std::vector<std::string> fields;
    // A location is a JSON array, dumped to compact text such as ["body","attachments",0,"mime"].
    // The number is the position of the attachment, counted from zero.
    for (const auto& e : p.errors()) fields.push_back(e.loc.dump());
    return fields;
  }
  return {};
}

TEST(ChatInput, ReadsASend) {
  // Reading also tidies: a null session_id counts as none, the text loses its outer whitespace,
  // the mime type becomes lower case, and aGk= is decoded to the two bytes "hi".
  const SendInput in = parse_send(
      {{"session_id", nullptr},
       {"text", "  hi there \n"},
       {"think", true},
       {"attachments", {{{"name", "a.png"}, {"mime", "Image/PNG"}, {"data_b64", "aGk="}}}}});
  EXPECT_FALSE(in.session_id);
  EXPECT_EQ(in.text, "hi there");
  EXPECT_TRUE(in.think);
  ASSERT_EQ(in.attachments.size(), 1u);
  EXPECT_EQ(in.attachments[0].mime, "image/png");
  EXPECT_EQ(in.attachments[0].bytes, "hi");
  EXPECT_EQ(parse_send({{"session_id", "cs_1"}, {"text", "x"}}).session_id, "cs_1");
}

TEST(ChatInput, RefusesBadSendsFieldByField) {
  const json file = {{"name", "a.txt"}, {"mime", "text/plain"}, {"data_b64", "aGk="}};
  // Builds a send with one good attachment in which a single field is replaced, so a refusal can
  // only come from that field.
  auto with = [&](const char* key, json value) {
    json f = file;
    f[key] = std::move(value);
    return json{{"text", "x"}, {"attachments", {f}}};
  };
  // The lists are compared in order, so a body with several faults must report them in a fixed
  // order: for the third case, text before think. One bad field does not stop the others from
  // being checked.
  const std::vector<std::pair<json, std::vector<std::string>>> cases = {
      {{{"text", "   "}}, {R"(["body","text"])"}},
      {json::object(), {R"(["body","text"])"}},
      {{{"text", 5}, {"think", "yes"}}, {R"(["body","text"])", R"(["body","think"])"}},
      {{{"text", "x"}, {"session_id", ""}}, {R"(["body","session_id"])"}},
      {{{"text", "x"}, {"attachments", "a.png"}}, {R"(["body","attachments"])"}},
      {{{"text", "x"}, {"attachments", json::array({1})}}, {R"(["body","attachments",0])"}},
      {with("data_b64", "not base64!"), {R"(["body","attachments",0,"data_b64"])"}},
      {with("mime", "text/html\r\nSet-Cookie: x=1"), {R"(["body","attachments",0,"mime"])"}},
      {with("mime", "text/plain; charset=utf-8"), {R"(["body","attachments",0,"mime"])"}},
      {with("name", ""), {R"(["body","attachments",0,"name"])"}},
      {with("name", "a\nb.txt"), {R"(["body","attachments",0,"name"])"}},
      {with("name", std::string(256, 'n')), {R"(["body","attachments",0,"name"])"}},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(failed_fields(body), want) << body.dump();

  json many = {{"text", "x"}, {"attachments", json::array()}};
  // The files are tiny and valid, so only their number can be at fault. The error names the whole
  // list and not the 21st entry.
  for (int i = 0; i < 21; ++i) many["attachments"].push_back(file);
  EXPECT_EQ(failed_fields(many), std::vector<std::string>{R"(["body","attachments"])"});
  EXPECT_TRUE(
      failed_fields({{"text", ""}, {"attachments", {file}}}).empty());  // files alone are a message
}

TEST(ChatInput, RefusesFilesOverTheLimitsWith413) {
  auto file = [](const char* name, const char* mime, std::size_t bytes) {
    return json{
        {"name", name}, {"mime", mime}, {"data_b64", base64_encode(std::string(bytes, 'x'))}};
  };
  // Pairs the status with its message. An accepted body gives 200 and an empty text, since
  // parse_send itself returns no status.
  auto status_of = [](const json& body) -> std::pair<unsigned, std::string> {
    try {
      parse_send(body);
      return {200, ""};
    } catch (const Problem& p) {
      return {p.status(), p.detail()};
    }
  };
  // The limits count decoded bytes in units of 1024 * 1024. Base64 makes 6 MiB about a third
  // longer, yet the message below still says 6.0 MB.
  const std::size_t mib = 1024 * 1024;
  EXPECT_EQ(
      status_of({{"text", ""}, {"attachments", {file("a.png", "image/png", 6 * mib)}}}),
      std::make_pair(413u, std::string("a.png is 6.0 MB, over the 5 MB limit for an image.")));
  // The same size passes as a PDF, because the 5 MB limit holds for images only.
  EXPECT_EQ(
      status_of({{"text", ""}, {"attachments", {file("a.pdf", "application/pdf", 6 * mib)}}}).first,
      200u);
  // One byte over 10 MiB is already too much for a PDF.
  EXPECT_EQ(
      status_of({{"text", ""}, {"attachments", {file("a.pdf", "application/pdf", 10 * mib + 1)}}})
          .first,
      413u);
  // Each file of 9 MiB passes by itself, but 3 * 9 = 27 exceeds the 25 allowed for the message as
  // a whole.
  EXPECT_EQ(
      status_of(
          {{"text", ""},
           {"attachments",
            {file("a.pdf", "application/pdf", 9 * mib), file("b.pdf", "application/pdf", 9 * mib),
             file("c.pdf", "application/pdf", 9 * mib)}}}),
      std::make_pair(
          413u,
          std::string("The attachments come to 27.0 MB, over the 25 MB limit of one message.")));
}

TEST(ChatInput, ReadsACompaction) {
  const CompactInput in =
      parse_compact({{"session_id", "cs_1"}, {"keep", 4}, {"compact_token", "ctk_x"}});
  EXPECT_EQ(in.keep, 4);
  EXPECT_EQ(in.compact_token, "ctk_x");
  // A negative keep is refused, and so is a body without a session_id.
  EXPECT_THROW(parse_compact({{"session_id", "cs_1"}, {"keep", -1}}), Problem);
  EXPECT_THROW(parse_compact({{"keep", 2}}), Problem);
}

TEST(ChatInput, BubbleAndTitleText) {
  EXPECT_EQ(bubble_text("hi", {}), "hi");
  // A blank line separates the text from the list of names. Without text the list stands alone,
  // with no leading blank lines.
  EXPECT_EQ(bubble_text("hi", {"a.png", "b.pdf"}), "hi\n\n[attached: a.png, b.pdf]");
  EXPECT_EQ(bubble_text("", {"a.png"}), "[attached: a.png]");
  // Characters are counted, not bytes: é takes two bytes in UTF-8, so this result is three bytes
  // long and a cut at two bytes would split the letter.
  EXPECT_EQ(first_chars("héllo", 2), "hé");
  EXPECT_EQ(first_chars("ab", 42), "ab");
}

}  // namespace
}  // namespace halcyr
