import { describe, expect, it } from "vitest";
import { base64Of, checkAttachments, mimeFor, newFilesOnly, type FileFacts } from "./attachments";
import { compactionFrame, foldedCount } from "./compaction";
import { appendTake, clockText, composeMessage, dictationErrorText, levelOf, pastedBlock, ultrathinkRuns } from "./composerRules";
import { imageKey, LruMap } from "./fileCaches";
import { formatBytes, highlightLanguage, isImageName } from "./fileTypes";
import { gaugeLabel, gaugeValue } from "./gauge";
import { chatPreview, greetingFor, groupByTopic, memoryRowLine, pictureLine, searchChats, shortAge, tasksRunningLabel } from "./homeRules";
import { detectFresh, filesForNames, splitAttachmentNote } from "./messageRules";
import { applyAnswer, isWorkspaceSwitch, mergeHydrated, mergeUnsent, rollbackBubble, wantsDeepThought, type OutboxItem } from "./outbox";
import { revealedText, revealRate, shownTokens, tokenEnds } from "./reveal";
import { topicOf } from "./topics";
import { trailingReferences, uploadChips } from "./uploadChips";
import { sendFailureText } from "./wire";
import type { Chat, ChatMessage, Memory } from "./types";

const MiB = 1048576;
const user = (text: string): ChatMessage => ({ who: "user", text });
const halcyr = (text: string): ChatMessage => ({ who: "halcyr", text });
const chat = (id: string, messages: ChatMessage[], ts = 1, loaded = true): Chat => ({ id, title: id, ts, messages, msgsLoaded: loaded });
const item = (into: string, bubble: string): OutboxItem => ({ text: bubble, think: false, bubble, into, workspace: null });

describe("outbox rules", () => {
  it.each([
    ["please ULTRATHINK it", false, true],
    ["ultrathink", false, true],
    ["(ultrathink)", false, true],
    ["ultrathinking is different", false, false],
    ["preultrathink", false, false],
    ["plain", true, true],
    ["plain", false, false],
  ])("deeper reasoning for %j with the switch %s: %s", (text, think, expected) => {
    expect(wantsDeepThought(text, think)).toBe(expected);
  });

  it("carries only the queued bubbles of the answered chat, and adds the chat when none was replaced", () => {
    const chats = [chat("__pending__", [user("a"), user("b")]), chat("y", [user("c")])];
    const answer = chat("n1", [user("a"), halcyr("r")]);
    const queued = [item("n1", "b"), item("y", "other")];
    expect(applyAnswer(chats, "__pending__", answer, queued).map((c) => [c.id, c.messages.map((m) => m.text)])).toEqual([
      ["n1", ["a", "r", "b"]],
      ["y", ["c"]],
    ]);
    expect(applyAnswer([chat("y", [])], "__pending__", answer, []).map((c) => c.id)).toEqual(["y", "n1"]);
    // Both the placeholder and an entry with the answer's id collapse into one chat.
    expect(applyAnswer([chat("__pending__", []), chat("n1", [])], "__pending__", answer, []).map((c) => c.id)).toEqual(["n1"]);
  });

  it("takes a bubble back only when it is still the last message", () => {
    const chats = [chat("a", [user("x"), user("bubble")]), chat("b", [user("bubble"), halcyr("r")])];
    const rolled = rollbackBubble(chats, "a", "bubble");
    expect(rolled[0].messages.map((m) => m.text)).toEqual(["x"]);
    expect(rollbackBubble(chats, "b", "bubble")[1]).toBe(chats[1]);
  });

  it("joins failed texts and merges attachments without doubles", () => {
    const a = { name: "a.txt", mime: "text/plain", data_b64: "", size: 1 };
    const b = { name: "b.txt", mime: "text/plain", data_b64: "", size: 2 };
    expect(mergeUnsent(null, "one", [a])).toEqual({ text: "one", attachments: [a] });
    expect(mergeUnsent({ text: "one", attachments: [a] }, "two", [a, b])).toEqual({ text: "one\n\ntwo", attachments: [a, b] });
    expect(mergeUnsent({ text: "", attachments: [a] }, "two")).toEqual({ text: "two", attachments: [a] });
  });

  it("keeps a held transcript only while ts is unchanged", () => {
    const held = [chat("a", [user("1")], 5), chat("b", [user("2")], 5), chat("c", [], 5, false)];
    const incoming = [chat("a", [], 5, false), chat("b", [], 6, false), chat("c", [], 5, false)];
    expect(mergeHydrated(held, incoming).map((c) => [c.id, c.msgsLoaded, c.messages.length])).toEqual([
      ["a", true, 1],
      ["b", false, 0],
      ["c", false, 0],
    ]);
  });

  it.each([
    ["ws_a", "ws_b", true],
    ["ws_a", null, true],
    ["new", "ws_a", false],
    [null, "ws_a", false],
    [null, "new", false],
    ["ws_a", "ws_a", false],
  ])("a change from %s to %s is a switch: %s", (from, to, expected) => {
    expect(isWorkspaceSwitch(from, to)).toBe(expected);
  });
});

describe("send failure text", () => {
  it.each([
    [500, JSON.stringify({ detail: "upstream said no" }), 10, "upstream said no"],
    [413, "", 3_500_000, "The server refused the message as too large (3.3 MB encoded). Send fewer or smaller attachments."],
    [413, "", 0, "The server refused the message as too large. Send fewer or smaller attachments."],
    [413, JSON.stringify({ detail: "too big" }), 10, "too big"],
    [502, "<html>bad gateway</html>", 10, "chat failed (502)"],
    [400, JSON.stringify({ title: "Bad" }), 10, "chat failed (400)"],
  ])("status %i with body %j", (status, body, length, expected) => {
    expect(sendFailureText(status, body, length)).toBe(expected);
  });
});

describe("topicOf", () => {
  it.each([
    [["Check the API spec for drift"], "drift"],
    [["the checkout service <b>crashed</b>"], "debug"],
    [["fail", "and spec"], "drift"],
    [["launch the epic"], "project"],
    [["which MODEL should route this"], "routing"],
    [["hello there"], "general"],
    [["<spec>hello</spec>"], "general"],
    [["ab<x>c", "sp<y>ec"], "general"],
    [[], "general"],
  ])("%j is %s", (texts, id) => {
    expect(topicOf({ messages: texts.map(user) }).id).toBe(id);
  });
});

describe("attachment checks", () => {
  const f = (name: string, type: string, size: number): FileFacts => ({ name, type, size });

  it("takes twenty small files and refuses the twenty-first", () => {
    const files = Array.from({ length: 21 }, (_, i) => f(`n${i}.txt`, "text/plain", 10));
    const { accepted, skipped } = checkAttachments([], files);
    expect(accepted).toHaveLength(20);
    expect(skipped).toEqual(["n20.txt — over 20 files per message"]);
  });

  it.each([
    [[f("big.png", "image/png", 6 * MiB)], [], ["big.png — 6.0 MB, over the 5 MB limit"]],
    [[f("big.pdf", "application/pdf", 6 * MiB)], ["big.pdf"], []],
    [[f("huge.pdf", "application/pdf", 11 * MiB)], [], ["huge.pdf — 11.0 MB, over the 10 MB limit"]],
    [[f("a.pdf", "application/pdf", 9 * MiB), f("b.pdf", "application/pdf", 9 * MiB), f("c.pdf", "application/pdf", 9 * MiB)], ["a.pdf", "b.pdf"], ["c.pdf — would pass 25 MB in one message"]],
    [[f("notes.md", "", 10)], ["notes.md"], []],
    [[f("data.bin", "", 10)], [], ["data.bin — unsupported type (images, PDF, Word or text)"]],
    [[f("huge.exe", "application/x-msdownload", 90 * MiB)], [], ["huge.exe — unsupported type (images, PDF, Word or text)"]],
    [[f("r.docx", "", 10), f("y.YAML", "", 1), f("t.csv", "text/csv", 1)], ["r.docx", "y.YAML", "t.csv"], []],
  ])("%#", (files, accepted, skipped) => {
    const result = checkAttachments([], files);
    expect(result.accepted.map((a) => a.name)).toEqual(accepted);
    expect(result.skipped).toEqual(skipped);
  });

  it("counts what is already attached, and accepts every kind in session mode", () => {
    const held = [f("a.pdf", "application/pdf", 20 * MiB)];
    expect(checkAttachments(held, [f("b.pdf", "application/pdf", 6 * MiB)]).skipped).toEqual(["b.pdf — would pass 25 MB in one message"]);
    expect(checkAttachments([], [f("data.bin", "", 10)], "session").accepted).toHaveLength(1);
  });

  it.each([
    ["notes.md", "", "text/plain"],
    ["Report.DOCX", "", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"],
    ["old.doc", "", "application/msword"],
    ["blob.bin", "", "application/octet-stream"],
    ["pic.png", "IMAGE/PNG", "image/png"],
  ])("%s of type %j is sent as %s", (name, type, mime) => {
    expect(mimeFor({ name, type })).toBe(mime);
  });

  it("encodes bytes as standard Base64, also past one slice", () => {
    expect(base64Of(new TextEncoder().encode("hi\u00ff"))).toBe(btoa("hi\u00c3\u00bf"));
    const big = new Uint8Array(70_000).map((_, i) => i % 256);
    expect(atob(base64Of(big)).length).toBe(70_000);
  });

  it("ignores a file already attached by name and size", () => {
    expect(newFilesOnly([f("a.txt", "", 3)], [f("a.txt", "", 3), f("a.txt", "", 4)]).map((x) => x.size)).toEqual([4]);
  });
});

describe("file display rules", () => {
  it.each([
    ["Dockerfile", "dockerfile"],
    ["Makefile", "makefile"],
    ["go.mod", "go"],
    ["go.sum", null],
    [".gitignore", null],
    ["main.PY", "python"],
    ["a.tsx", "typescript"],
    ["x.conf", "ini"],
    ["s.scss", "scss"],
    ["p.patch", "diff"],
    ["x.sum", null],
    ["notes.txt", null],
    ["README", null],
    ["src/lib.rs", "rust"],
  ])("%s highlights as %s", (name, language) => {
    expect(highlightLanguage(name)).toBe(language);
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5.25 * MiB, "5.3 MB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it("knows picture names in any case", () => {
    expect(["a.PNG", "b.jpeg", "c.heic", "d.svg"].every(isImageName)).toBe(true);
    expect(isImageName("a.pdf")).toBe(false);
  });

  it.each([
    ["plain text", [{ kind: "text", text: "plain text" }]],
    [
      "see uploads/shot 1.png and uploads/log.txt",
      [
        { kind: "text", text: "see " },
        { kind: "chip", path: "uploads/shot 1.png", name: "shot 1.png", image: true },
        { kind: "text", text: " and " },
        { kind: "chip", path: "uploads/log.txt", name: "log.txt", image: false },
      ],
    ],
    ["uploads/ x.png", [{ kind: "text", text: "uploads/ x.png" }]],
    ["uploads/a.png, then", [{ kind: "text", text: "uploads/a.png, then" }]],
  ])("chips of %j", (text, pieces) => {
    expect(uploadChips(text)).toEqual(pieces);
  });

  it("splits trailing references from the body", () => {
    expect(trailingReferences("fix this\n\nuploads/a.png uploads/b.txt\n")).toEqual({ body: "fix this", references: ["uploads/a.png", "uploads/b.txt"] });
    expect(trailingReferences("uploads/a.png is broken")).toEqual({ body: "uploads/a.png is broken", references: [] });
  });

  it("keys pictures by attachment id when the service has stored them", () => {
    expect(imageKey("shot.png", "att_1")).not.toBe(imageKey("shot.png", "att_2"));
    expect(imageKey("shot.png")).toBe("chat|shot.png");
  });

  it("bounds the picture cache and releases what leaves it", () => {
    const dropped: string[] = [];
    const lru = new LruMap<string>(2, (v) => dropped.push(v));
    lru.set("a", "1");
    lru.set("b", "2");
    lru.get("a");
    lru.set("c", "3");
    lru.set("a", "1b");
    expect(lru.keys()).toEqual(["c", "a"]);
    expect(dropped).toEqual(["2", "1"]);
  });
});

describe("the thread", () => {
  it.each([
    [{ id: "c", count: 2 }, "c", [user("a"), halcyr("b"), halcyr("c")], { typing: 2, justSent: null }],
    [{ id: "__pending__", count: 1 }, "c1", [user("a"), halcyr("b")], { typing: 1, justSent: null }],
    [{ id: "c", count: 1 }, "c", [user("a"), user("b")], { typing: null, justSent: 1 }],
    [{ id: "c", count: 2 }, "d", [user("a"), halcyr("b"), halcyr("c")], { typing: null, justSent: null }],
    [{ id: null, count: 0 }, "c", [user("a")], { typing: null, justSent: null }],
    [{ id: "c", count: 1 }, "c", [user("a"), halcyr("b"), halcyr("c")], { typing: null, justSent: null }],
  ])("after %o, chat %s with %o", (seen, id, messages, fresh) => {
    expect(detectFresh(seen, id, messages, { typing: null, justSent: null })).toEqual(fresh);
  });

  it.each([
    ["hi\n\n[attached: a.png, b.pdf]", "hi", ["a.png", "b.pdf"]],
    ["[attached: c.txt]  ", "", ["c.txt"]],
    ["no note [attached: x] here", "no note [attached: x] here", []],
  ])("note of %j", (text, body, names) => {
    expect(splitAttachmentNote(text)).toEqual({ body, names });
  });

  it("reveals 600 tokens at 50 per second and 100 at 34", () => {
    expect(revealRate(600)).toBe(50);
    expect(revealRate(100)).toBe(34);
    expect(shownTokens(1000, 600)).toBe(50);
    expect(shownTokens(12_000, 600)).toBe(600);
    expect(shownTokens(2_900, 100)).toBe(98);
    expect(shownTokens(60_000, 100)).toBe(100);
  });

  it("cuts a reply into tokens with their trailing spaces", () => {
    const text = "  Hello  big\nworld ";
    const ends = tokenEnds(text);
    expect(ends.map((e, i) => text.slice(i ? ends[i - 1] : 0, e))).toEqual(["  ", "Hello  ", "big\n", "world "]);
    expect(revealedText(text, ends, 2)).toBe("  Hello  ");
    expect(revealedText(text, ends, 9)).toBe(text);
    expect(tokenEnds("")).toEqual([]);
  });

  it.each([
    [0, { active: -1, pct: 0, title: "Compacting context…" }],
    [260, { active: 0, pct: 10, title: "Scanning the thread" }],
    [1160, { active: 1, pct: 35, done: [true, false, false, false] }],
    [2060, { active: 2, pct: 60 }],
    [2960, { active: 3, pct: 85, title: "Folding into memory" }],
    [3860, { pct: 100, title: "Compacted", subtitle: "5 messages → 1 gist · kept in memory" }],
  ])("compaction display at %i ms", (ms, frame) => {
    expect(compactionFrame(ms, 5)).toMatchObject(frame);
  });

  it("counts folded messages as the real ones less two, at least one", () => {
    expect([foldedCount(0), foldedCount(3), foldedCount(7)]).toEqual([1, 1, 5]);
  });

  it.each([
    [42.5, false, false, 43, "43%"],
    [130, false, false, 100, "100%"],
    [-4, true, false, 0, "~0%"],
    [80, true, true, 0, "0%"],
  ])("gauge of %d (estimated %s, draining %s)", (pct, estimated, draining, value, label) => {
    const v = gaugeValue(pct, draining);
    expect(v).toBe(value);
    expect(gaugeLabel(v, estimated, draining)).toBe(label);
  });
});

describe("composer rules", () => {
  it.each([
    ["1\n2\n3\n4\n5\n6\n7", { lines: 7 }],
    [Array.from({ length: 6 }, () => "x".repeat(100)).join("\n"), null],
    ["y".repeat(801), { lines: 1 }],
  ])("paste %#", (text, block) => {
    const result = pastedBlock(text);
    if (block === null) expect(result).toBeNull();
    else expect(result).toMatchObject(block);
  });

  it("joins the draft and pasted blocks with blank lines", () => {
    expect(composeMessage("  ", [{ text: "B1", lines: 7 }])).toBe("B1");
    expect(composeMessage(" hi ", [{ text: "B1", lines: 7 }, { text: "B2", lines: 8 }])).toBe("hi\n\nB1\n\nB2");
  });

  it.each([
    ["Say  ", " hello ", "Say hello"],
    ["   ", "hello", "hello"],
    ["Say", "   ", "Say"],
  ])("draft %j with take %j", (draft, take, result) => {
    expect(appendTake(draft, take)).toBe(result);
  });

  it.each([
    ["not-allowed", "speech-to-text blocked — enable Siri > Dictation in macOS settings"],
    ["service-not-allowed", "speech-to-text blocked — enable Siri > Dictation in macOS settings"],
    ["no-speech", null],
    ["aborted", null],
    ["network", "speech-to-text error: network"],
  ])("dictation error %s", (code, text) => {
    expect(dictationErrorText(code)).toBe(text);
  });

  it("marks every ultrathink for bold", () => {
    expect(ultrathinkRuns("a UltraThink b ultrathink")).toEqual([
      { text: "a ", hot: false },
      { text: "UltraThink", hot: true },
      { text: " b ", hot: false },
      { text: "ultrathink", hot: true },
    ]);
  });

  it("reads the dictation clock and the microphone level", () => {
    expect([clockText(0), clockText(9), clockText(75)]).toEqual(["0:00", "0:09", "1:15"]);
    expect(levelOf([128, 150, 100])).toBeCloseTo(28 / 42);
    expect(levelOf([0, 255])).toBe(1);
  });
});

describe("home texts", () => {
  const memory = (counts: number[]): Memory =>
    Object.fromEntries(counts.map((count, i) => [`t${i}`, { topic: { id: `t${i}`, label: "L", c: "#fff", ic: "logo" }, summary: "", signals: [], count }]));

  it.each([
    [[], "nothing synthesized yet"],
    [[1], "1 signal · 1 topic"],
    [[2, 3], "5 signals · 2 topics"],
  ])("memory row for %o", (counts, line) => {
    expect(memoryRowLine(memory(counts))).toBe(line);
  });

  it.each([
    [[], 0, false, "The picture · 0 signals from 0 live chats"],
    [[1], 1, true, "The picture · 1 signal from 1 live chat · overview may be stale"],
  ])("picture line for %o and %i chats", (counts, chats, stale, line) => {
    expect(pictureLine(memory(counts), chats, stale)).toBe(line);
  });

  it("groups chats by topic in the fixed order, newest first, an unloaded chat as General", () => {
    const chats = [chat("g", [user("hello")], 9), chat("d1", [user("a bug")], 1), chat("u", [], 5, false), chat("s", [user("spec")], 3), chat("d2", [user("crash")], 4)];
    expect(groupByTopic(chats).map((g) => [g.topic.id, g.chats.map((c) => c.id)])).toEqual([
      ["drift", ["s"]],
      ["debug", ["d2", "d1"]],
      ["general", ["g", "u"]],
    ]);
  });

  it("previews the last message without tags, cut to 46 characters", () => {
    expect(chatPreview(chat("a", [user("<b>" + "x".repeat(60) + "</b>")]))).toBe("x".repeat(46));
    expect(chatPreview(chat("a", [], 1, false))).toBe("");
  });

  it.each([
    [4, "Good night"],
    [5, "Good morning"],
    [12, "Good afternoon"],
    [18, "Good evening"],
  ])("hour %i greets %s", (hour, text) => {
    expect(greetingFor(hour)).toBe(text);
  });

  it.each([
    [1, "1 task running · view"],
    [2, "2 tasks running · view"],
    [12, "12 tasks running · view"],
  ])("%i running runs read %s", (n, text) => {
    expect(tasksRunningLabel(n)).toBe(text);
  });

  it.each([
    [0, "now"],
    [59_000, "now"],
    [60_000, "1m"],
    [3_599_000, "59m"],
    [3_600_000, "1h"],
    [86_400_000 * 3, "3d"],
  ])("age of %i ms", (age, text) => {
    expect(shortAge(1_000_000_000 - age, 1_000_000_000)).toBe(text);
  });

  it("searches titles ignoring case and outer spaces", () => {
    const chats = [{ ...chat("a", []), title: "deploy failure" }, { ...chat("b", []), title: "Roadmap" }];
    expect(searchChats(chats, "  DEPLOY ").map((c) => c.id)).toEqual(["a"]);
    expect(searchChats(chats, "").map((c) => c.id)).toEqual(["a", "b"]);
  });
});

describe("filesForNames", () => {
  const f = (id: string, name: string) => ({ id, name, mime: "image/png", size: 1, url: `/v1/files/${id}` });
  it("gives the n-th name of a kind the n-th file of that name, and nothing to a name not listed", () => {
    const files = [f("a1", "shot.png"), f("b1", "b.pdf"), f("a2", "shot.png")];
    expect(filesForNames(["shot.png", "b.pdf", "shot.png", "shot.png", "gone.txt"], files).map((x) => x?.id)).toEqual(["a1", "b1", "a2", undefined, undefined]);
    expect(filesForNames(["x.png"])).toEqual([undefined]);
  });
});
