/*
 * Follows the scripted assistant from a question to what is remembered of the chat. The words of a
 * question pick answer kinds or else a topic, and reply_to builds text and actions from them.
 * Chats are JSON arrays of messages: read_context estimates how full one is, and fold_messages
 * replaces its older turns with a compact marker and returns a Fold. merge_fold gathers folds by
 * topic into a Memory, which picture_text and memory_json then render. Topic matching feeds both
 * replies and folds, so a change to it shows up in several of these tests.
 */
#include <gtest/gtest.h>

#include "chat/assistant/compaction.h"
#include "chat/assistant/context_meter.h"
#include "chat/assistant/fixtures.h"
#include "chat/assistant/simulator.h"
#include "chat/assistant/topics.h"

namespace halcyr {
namespace {

using nlohmann::json;

std::vector<std::string> names(const std::vector<AnswerKind>& kinds) {
  std::vector<std::string> out;
  for (auto k : kinds) out.push_back(kind_name(k));
  return out;
}

TEST(Simulator, ChoosesKindsByWholeWords) {
  // Besides whole words, the table fixes some finer points. The word tables asks for a table but
  // codes asks for nothing, so plurals are not accepted across the board. A broken diagram does
  // not also count as a diagram unless that word occurs separately, and repeats collapse into one.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"hello there", {}},
      {"Show me a TABLE", {"table"}},
      {"tables, math & code please", {"table", "math", "code"}},
      {"code and table", {"table", "code"}},  // section order, not word order
      {"a flowchart", {"flowchart"}},         // "flowchart" is not "chart"
      {"an xychart", {"xychart"}},
      {"chart it", {"chart"}},
      {"a class diagram", {"class diagram"}},
      {"a broken diagram", {"broken diagram"}},
      {"a diagram and a broken diagram", {"diagram", "broken diagram"}},
      {"erd, sequence; pie!", {"erd", "sequence", "pie"}},
      {"tabletop chartered codes", {}},  // words inside longer words ask for nothing
      {"boxes payload links long", {"long", "boxes", "payload", "links"}},
      {"table table table", {"table"}},
      {"mermaid", {"diagram"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(names(kinds_asked(text)), want) << text;
}

TEST(Simulator, ComposesSectionsAndActs) {
  const Reply r = reply_to("table and links", {});
  EXPECT_TRUE(r.text.starts_with("Here you go — table and links.\n"));
  EXPECT_NE(r.text.find(std::string(fixture(AnswerKind::table))), std::string::npos);
  // Only the first 40 characters of this fixture are compared, so the reply may depart from it
  // later on. The table above must appear whole.
  EXPECT_NE(r.text.find(std::string(fixture(AnswerKind::links)).substr(0, 40)), std::string::npos);
  ASSERT_EQ(r.acts.size(), 3u);
  EXPECT_EQ(r.acts[0],
            (json{{"l", "Open the run"}, {"h", "/runs/run_demo_1"}, {"p", 1}, {"ic", "flow"}}));
  EXPECT_FALSE(r.acts[1].contains("p"));
  EXPECT_TRUE(reply_to("math", {}).acts.empty());
}

TEST(Simulator, GeneralAnswerFollowsTheTopic) {
  // This question names no answer kind, so the action comes from its topic.
  EXPECT_EQ(reply_to("A checkout service is throwing 5xx after a deploy", {}).acts[0]["l"],
            "Start a diagnosis run");
  EXPECT_EQ(reply_to("Build me a flow that detects spec drift", {}).acts[0]["h"], "/flow");
  EXPECT_TRUE(reply_to("hi", {}).acts.empty());
  EXPECT_NE(reply_to("hi", {}).text.find("*table*"), std::string::npos);
}

TEST(Simulator, FriendlyAnswersKeepTheChatInTheTopicOfTheQuestion) {
  for (const std::string question :
       {"Build me a flow that detects spec drift on a merge request.",
        "A checkout service is throwing 5xx after a deploy.",
        "Start a new project to ship the multi-tenant rollout.",
        "What models and data sources can you route a task to?", "hello there"}) {
    const Reply r = reply_to(question, {});
    // Question and answer are joined before matching, because an answer that used a word of an
    // earlier topic would pull the chat over to it. A diagnosis reply that mentioned a spec, for
    // example, would turn debug into drift.
    EXPECT_EQ(topic_of(question + " " + r.text).id, topic_of(question).id) << question;
  }
}

TEST(Simulator, NamesTheFilesItReceived) {
  // The question is empty, so the files alone shape the opening. A KB is 1024 bytes here: 2048
  // prints as 2.0 KB, while 12 stays in bytes.
  const Reply r = reply_to("", {{"a.png", "image/png", 2048}, {"notes.md", "text/plain", 12}});
  EXPECT_TRUE(r.text.starts_with(
      "I received 2 files:\n\n- `a.png` — image/png, 2.0 KB\n- `notes.md` — text/plain, 12 B\n"))
      << r.text;
}

TEST(Simulator, FixturesAreWellFormed) {
  // The loop walks the enum by number, so it relies on links being the last kind and on the values
  // having no gaps.
  for (int k = 0; k <= static_cast<int>(AnswerKind::links); ++k) {
    const std::string text(fixture(static_cast<AnswerKind>(k)));
    ASSERT_FALSE(text.empty()) << k;
    std::size_t fences = 0;
    // The search resumes 3 characters past each match so that no fence is counted twice. An odd
    // count would mean an open code block, which would swallow the sections that follow in a
    // composed reply.
    for (std::size_t at = text.find("```"); at != std::string::npos; at = text.find("```", at + 3))
      ++fences;
    EXPECT_EQ(fences % 2, 0u) << kind_name(static_cast<AnswerKind>(k)) << " has an unclosed fence";
  }
  EXPECT_GT(fixture(AnswerKind::long_text).size(), 6000u);
}

TEST(Topics, FirstMatchingTopicWinsAndTagsAreIgnored) {
  // Several texts contain words of more than one topic or none at all. Case does not matter, and a
  // text without a match, the empty one included, is general.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Spec drift after a deploy", "drift"},  // drift comes before debug
      {"the checkout service fails", "debug"},
      {"Ship the tenant rollout", "project"},
      {"which MODEL do you route to", "routing"},
      {"<spec> hello", "general"},  // only inside a tag
      {"a <> spec", "drift"},       // "<>" is not a tag
      {"", "general"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(topic_of(text).id, want) << text;
  // An unknown id falls back to the general topic instead of failing.
  EXPECT_EQ(topic_json(topic_by_id("nope")),
            (json{{"id", "general"}, {"label", "General"}, {"c", "#6f93b8"}, {"ic", "logo"}}));
}

json turn(const std::string& who, const std::string& text) {
  return {{"who", who}, {"text", text}};
}

TEST(ContextMeter, GrowsPerTurnAndSuggestsCompaction) {
  json messages = json::array();
  EXPECT_EQ(read_context(messages).pct, kContextBasePct);
  EXPECT_TRUE(read_context(messages).estimated);
  int last = 0;
  for (int i = 1; i <= 5; ++i) {
    messages.push_back(turn("user", "q"));
    messages.push_back(turn("halcyr", "a"));
    const auto r = read_context(messages);
    EXPECT_GT(r.pct, last);
    // The reading stops being an estimate once it covers an answer. It is still one for the empty
    // chat above and for the lone question after a marker below.
    EXPECT_FALSE(r.estimated);
    // The flag is compared with the constant itself, so the loop holds for other thresholds, but
    // the check after it needs five exchanges to be enough to reach the limit.
    EXPECT_EQ(r.compact_suggested, r.pct >= kCompactSuggestedPct);
    last = r.pct;
  }
  EXPECT_TRUE(read_context(messages).compact_suggested);
  EXPECT_TRUE(context_json("cs_1", messages).contains("compact_token"));
  // The messages are the same in both calls, so the chat id must take part in the token.
  EXPECT_NE(context_json("cs_1", messages)["compact_token"],
            context_json("cs_2", messages)["compact_token"]);

  messages.push_back(turn("halcyr", std::string(100000, 'x')));
  // However long the answer, the figure has to stop at 99 and not reach 100.
  EXPECT_EQ(read_context(messages).pct, 99);

  // Only what follows the last marker counts.
  json after = json::array({turn("user", "q"),
                            turn("halcyr", "a"),
                            {{"who", "compact"}, {"text", "f"}},
                            turn("user", "q")});
  EXPECT_TRUE(read_context(after).estimated);
  // The array has four messages, but the marker and the two before it are out of the count, which
  // leaves one question and no token to offer.
  EXPECT_FALSE(context_json("cs_1", after).contains("compact_token"));
}

TEST(Compaction, FoldsAllButTheLastKeptIntoOneMarker) {
  const json messages = json::array({
      turn("user", "Why does checkout fail after the deploy? It was fine yesterday."),
      turn("halcyr", "## Likely causes\nA pool."),
      turn("user", "Check the pool size\n\n[attached: pool.yaml]"),
      turn("halcyr", "Done."),
      turn("user", "thanks"),
      turn("halcyr", "Any time."),
  });
  // Six messages with two kept leave four to fold, so the result has three entries: the new marker
  // and the last two messages unchanged.
  const Fold f = fold_messages(messages, 2);
  EXPECT_EQ(f.folded, 4);
  EXPECT_EQ(f.topic_id, "debug");
  // Gists are taken from the user's turns, not from the answers. The first is cut after its first
  // sentence, and the attachment note is dropped from the second.
  EXPECT_EQ(f.gists, (std::vector<std::string>{"Why does checkout fail after the deploy?",
                                               "Check the pool size"}));
  ASSERT_EQ(f.messages.size(), 3u);
  EXPECT_EQ(f.messages[0]["who"], "compact");
  EXPECT_EQ(f.messages[0]["count"], 4);
  EXPECT_EQ(f.messages[0]["topic"]["label"], "Diagnostics");
  EXPECT_EQ(f.messages[1], messages[4]);
  EXPECT_EQ(f.messages[2], messages[5]);
}

TEST(Compaction, KeepsEarlierMarkersAndFoldsNothingWhenShort) {
  const json marker = {{"who", "compact"},
                       {"text", "old"},
                       {"count", 2},
                       {"topic", topic_json(topic_by_id("general"))}};
  const json messages = json::array({marker, turn("user", "hi"), turn("halcyr", "hello")});
  // The marker is not counted as a turn. Two turns with two to keep leave nothing to fold, and the
  // messages come back as they were.
  const Fold none = fold_messages(messages, 2);
  EXPECT_EQ(none.folded, 0);
  EXPECT_EQ(none.messages, messages);

  const Fold all = fold_messages(messages, 0);
  EXPECT_EQ(all.folded, 2);
  ASSERT_EQ(all.messages.size(), 2u);
  EXPECT_EQ(all.messages[0], marker);
  // The new marker counts just the two turns it replaced. The old marker stays in front with its
  // own count, so the two are not summed to 4.
  EXPECT_EQ(all.messages[1]["count"], 2);
  EXPECT_EQ(fold_messages(json::array(), 0).folded, 0);
}

TEST(Compaction, GistsSkipMarkupAndCutLongLines) {
  // The gist is the first sentence of real text, so markup, fenced code, table rows and attachment
  // notes are passed over, and nothing usable gives an empty string. The limit is 100 bytes, not
  // characters: in the last case é takes 2 bytes and the 98 letters after it fill the rest, before
  // the ellipsis.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"## **Plan** the rollout. Then ship.", "Plan the rollout."},
      {"```go\nfunc x() {}\n```\nAfter the code", "After the code"},
      {"| a | b |\n|---|---|\nText", "Text"},
      {"[attached: a.png]", ""},
      {std::string(150, 'a'), std::string(100, 'a') + "…"},
      {"é" + std::string(99, 'e') + "ééé",
       "é" + std::string(98, 'e') + "…"},  // never half a character
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(gist_of(text), want) << text;
}

TEST(Compaction, MemoryMergesByTopicAndWritesThePicture) {
  Memory memory;
  // An empty memory has no picture. The result must be tested like this before it is dereferenced,
  // as the later check does only after folds were merged.
  EXPECT_FALSE(picture_text(memory));
  // Keeping 0 messages folds the whole two-message chat, so each call gives a Fold with a single
  // gist.
  const auto fold_of = [](const std::string& text) {
    return fold_messages(json::array({turn("user", text), turn("halcyr", "ok")}), 0);
  };
  merge_fold(memory, fold_of("The deploy broke checkout."), "Checkout 5xx");
  merge_fold(memory, fold_of("Fix the pool."), "Pool");
  merge_fold(memory, fold_of("Sync the API spec."), "Docs");
  merge_fold(memory, Fold{}, "nothing folded");  // leaves no trace
  // Four merges leave two topics: two folds went to debug, one to drift, and the empty one must
  // neither add a topic nor count as a chat.
  ASSERT_EQ(memory.size(), 2u);
  const auto& debug = memory.at("debug");
  // This counts gists and not messages: two folds of two messages each give 2, not 4.
  EXPECT_EQ(debug.count, 2);
  EXPECT_EQ(debug.chats, 2);
  EXPECT_EQ(debug.signals,
            (std::vector<std::string>{"The deploy broke checkout.", "Fix the pool."}));
  EXPECT_EQ(debug.summary, "Distilled from 2 chats. Latest: “Pool” — Fix the pool.");
  EXPECT_EQ(*picture_text(memory),
            "Most of the work here is about Diagnostics (2 signals) and Specs & drift (1 signal). "
            "Latest in Diagnostics: Fix the pool.");

  const json out = memory_json(memory);
  EXPECT_EQ(out["debug"]["signals"][1], (json{{"gist", "Fix the pool."}}));
  EXPECT_EQ(out["drift"]["topic"]["c"], "#71BEFD");

  // Twelve more folds land in debug and go past the cap. The list then holds the newest
  // kSignalsPerTopic gists, while the count keeps running: 2 + 12 = 14.
  for (int i = 0; i < 12; ++i)
    merge_fold(memory, fold_of("Fix number " + std::to_string(i) + "."), "n");
  EXPECT_EQ(memory.at("debug").signals.size(), kSignalsPerTopic);
  EXPECT_EQ(memory.at("debug").signals.back(), "Fix number 11.");
  EXPECT_EQ(memory.at("debug").count, 14);
}

}  // namespace
}  // namespace halcyr
