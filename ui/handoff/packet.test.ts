import { describe, expect, it } from "vitest";
import type { Chat } from "../chat/types";
import { shownPacket } from "./arrival";
import { courierEvents, deliveryWait } from "./courier";
import {
  DEFAULT_ASK,
  buildPacket,
  continuationText,
  nameInitials,
  packetAsks,
  packetFragments,
  packetIntent,
  packetNext,
  packetSummary,
  readSeedBody,
  recipientFromMember,
  safeColor,
  senderInitials,
  shortValue,
  shownFragments,
  type InboundPacket,
} from "./packet";
import { packetWorkspace, tokenSubject } from "./principal";

const chat = (over: Partial<Chat> = {}): Chat => ({ id: "cs_1", title: "Drift run", ts: 0, messages: [], msgsLoaded: true, ...over });
const now = new Date("2026-12-15T14:03:09.123Z");
const mate = recipientFromMember({ sub: "u_mate", display_name: "Tomas Reyes", email: "tomas.reyes@example.com", role: "admin" });

describe("packetIntent", () => {
  it.each([
    ["  look at\n the   bench  ", null, 0, "look at the bench"],
    ["", chat(), 0, 'Hand off the active chat "Drift run" and the latest working context.'],
    ["   ", null, 1, "Hand off 1 attached file."],
    ["", null, 3, "Hand off 3 attached files."],
    ["", null, 0, "Hand off the current Halcyr working context."],
  ])("%j (chat %j, %d files) → %s", (brief, c, n, intent) => {
    const files = Array.from({ length: n }, (_, i) => ({ name: `f${i}`, size: 1 }));
    expect(packetIntent(brief, c, files)).toBe(intent);
  });
});

describe("packetSummary", () => {
  const seventy = "a".repeat(70);
  it.each([
    ["Check the drift run. Then ship it.", null, "Check the drift run."],
    ["Why did it drift? No idea.", null, "Why did it drift?"],
    ["Done!\tNext", null, "Done!"],
    ["version 1.2 ships today", chat(), "Drift run"], // a dot not followed by white space ends nothing
    ["no sentence end", null, "Context handoff"],
    [`${seventy}. more`, null, `${"a".repeat(65)}...`],
    [`${"b".repeat(68)}. x`, null, `${"b".repeat(65)}...`], // 69 with the dot
    [`${"c".repeat(67)}. x`, null, `${"c".repeat(67)}.`], // exactly 68 stays
  ])("%j → %s", (intent, c, summary) => expect(packetSummary(intent, c)).toBe(summary));
});

describe("packetAsks", () => {
  it.each([
    ["Can you check the bench? What broke in drift? ", ["Can you check the bench?", "What broke in drift?"]],
    ["Ship it. ...why now? - and who? ok? more?", ["why now?", "and who?", "ok?"]],
    ["No questions here.", [DEFAULT_ASK]],
    ["", [DEFAULT_ASK]],
  ])("%j → %j", (intent, asks) => expect(packetAsks(intent)).toEqual(asks));
});

describe("packetNext", () => {
  const review = "Review the received fragments first, then return concrete risks and next actions.";
  const carry = "Continue from the latest active state and keep the same execution thread.";
  it.each([
    ["Can you check the bench? What broke?", null, review],
    ["please AUDIT this", chat(), review],
    ["finish the port and verify", null, review], // review words win
    ["ship the migration", chat(), carry],
    ["checklist for the shipment", chat(), 'Open "Drift run" context and continue from the last turn.'], // whole words only
    ["thoughts on pricing", null, "Start from the operator brief and request clarification only if the seed is insufficient."],
  ])("%j → %s", (intent, c, next) => expect(packetNext(intent, c)).toBe(next));
});

describe("packetFragments", () => {
  it("an empty brief with no chat and no files sends only the operator brief", () => {
    const intent = packetIntent("", null, []);
    expect(packetFragments(intent, null, {}, null, [])).toEqual([
      { name: "Operator brief", source: intent, color: "#71BEFD", relevance: 1, detail: intent },
    ]);
  });

  it.each([
    [86, false],
    [87, true],
    [100, true],
  ])("a %d-character intent is cut in the source: %s", (n, cut) => {
    const intent = "x".repeat(n);
    const [brief] = packetFragments(intent, null, {}, null, []);
    expect(brief.source).toBe(cut ? `${"x".repeat(83)}...` : intent);
    expect(brief.detail).toBe(intent);
  });

  it("adds the chat's last four messages, the memory picture and each pinned file, in that order", () => {
    const messages: Chat["messages"] = [
      { who: "user", text: "one" },
      { who: "halcyr", text: "two" },
      { who: "user", text: "<b>three</b>\n\n  lines" },
      { who: "compact", text: "folded", count: 3, topic: { label: "t", c: "#fff", ic: "x" } },
      { who: "halcyr", text: "five" },
    ];
    const memory = {
      a: { topic: { id: "a", label: "A", c: "#fff", ic: "x" }, summary: "", signals: [], count: 4 },
      b: { topic: { id: "b", label: "B", c: "#fff", ic: "x" }, summary: "", signals: [], count: 3 },
    };
    const frags = packetFragments("brief", chat({ messages }), memory, { text: "the picture" }, [{ name: "bench.csv", size: 2048 }]);
    expect(frags.map((f) => [f.name, f.source, f.color, f.relevance])).toEqual([
      ["Operator brief", "brief", "#71BEFD", 1],
      ["Drift run", "5 messages", "#7C8CF8", 0.94],
      ["Synthesized workspace memory", "7 signals", "#00B9AF", 0.88],
      ["bench.csv", "2.0 KB attached", "#FFC53D", 1],
    ]);
    expect(frags[1].detail).toBe("halcyr: two\nuser: three lines\ncompact: folded\nhalcyr: five");
    expect(frags[3].detail).toBe("User-pinned attachment bench.csv (2.0 KB).");
  });

  it("an untitled chat without messages still lends a fragment; a blank picture does not", () => {
    const frags = packetFragments("b", chat({ title: "", messages: [] }), {}, { text: "  " }, []);
    expect(frags.slice(1)).toEqual([{ name: "Active Halcyr chat", source: "0 messages", color: "#7C8CF8", relevance: 0.94, detail: "Active chat selected in kestrow." }]);
  });
});

describe("buildPacket", () => {
  const base = { recipient: mate, brief: "Check the drift run. Can you verify the bench?", files: [], memory: {}, picture: null, principal: "u_me", workspace: "ws_demo", now };

  it("addresses the packet from the caller to the recipient in one workspace", () => {
    const p = buildPacket({ ...base, chat: chat({ messages: [{ who: "user", text: "hi" }] }) });
    expect(p.body).toMatchObject({
      workspace_id: "ws_demo",
      source_workspace_id: "ws_demo",
      target_workspace_id: "ws_demo",
      source_run_id: "cs_1",
      sender_principal_id: "u_me",
      recipient_principal_id: "u_mate",
      title: "Handoff: Check the drift run.",
      summary: "Check the drift run.",
    });
    expect(p.body.seed_body).toMatchObject({
      version: "kestrow.handoff.v1",
      asks: ["Can you verify the bench?"],
      attachments: [],
      source: { kind: "kestrow-ui", workspace_id: "ws_demo", sender_principal_id: "u_me", chat_id: "cs_1", chat_title: "Drift run", message_count: 1, memory_signal_count: 0, created_at: now.toISOString() },
      recipient: { principal_id: "u_mate", display_name: "Tomas Reyes", role: "admin · tomas.reyes@example.com" },
    });
  });

  it.each([
    ["no chat", null],
    ["a chat still being created", chat({ id: "__pending__" })],
  ])("%s lends no id: the source run id is stamped", (_, c) => {
    expect(buildPacket({ ...base, chat: c }).body.source_run_id).toBe("kestrow-handoff-20261215140309");
  });

  it("cuts the title at 80 characters and falls back to the recipient's id", () => {
    const p = buildPacket({ ...base, chat: null, brief: `${"w".repeat(60)}. rest`, recipient: { ...mate, principalId: "" } });
    expect(p.body.title).toBe(`Handoff: ${"w".repeat(60)}.`.slice(0, 80));
    expect(p.body.title.length).toBeLessThanOrEqual(80);
    expect(p.recipientPrincipal).toBe("u_mate");
  });
});

describe("recipients and initials", () => {
  it.each([
    [{ sub: "u1", display_name: "Ines Marlow", email: "ines@example.com", role: "owner" }, "Ines Marlow", "owner · ines@example.com", "IM"],
    [{ sub: "u2", display_name: "", email: "priya.nair@example.com", role: "" }, "priya.nair", "priya.nair@example.com", "p"],
    [{ sub: "u3-raw" }, "u3-raw", "", "u"],
  ])("%j → %s / %s / %s", (member, name, roleLine, initials) => {
    const r = recipientFromMember(member);
    expect([r.name, r.roleLine, r.initials, r.principalId]).toEqual([name, roleLine, initials, member.sub]);
  });

  it.each([
    ["", "#3ED3C9"], // h = 0
    ["a", "#71BEFD"], // 97 mod 6 = 1
    ["ab", "#FFC53D"], // 97 × 31 + 98 = 3105, mod 6 = 3
  ])("colour of %j is %s", (sub, color) => expect(recipientFromMember({ sub }).color).toBe(color));

  it.each([
    ["A B C", "AB"],
    ["solo", "s"],
    ["", ""],
  ])("name initials of %j → %j", (name, out) => expect(nameInitials(name)).toBe(out));

  it.each([
    ["ines.marlow@example.com", "IM"],
    ["u_3f2a-99", "U3"],
    ["", "IN"],
    ["--", "IN"],
  ])("sender initials of %j → %s", (sender, out) => expect(senderInitials(sender)).toBe(out));
});

describe("safeColor", () => {
  it.each([
    ["#abc", "#abc"],
    ["#A1B2C3", "#A1B2C3"],
    ["#abcd", "#71BEFD"],
    ["#abcdef0", "#71BEFD"],
    ["red", "#71BEFD"],
    ["url(javascript:alert(1))", "#71BEFD"],
    ["#fff;background:url(x)", "#71BEFD"],
    [" #fff", "#71BEFD"],
    ["#fff\n", "#71BEFD"],
    [42, "#71BEFD"],
  ])("%j → %s", (value, out) => expect(safeColor(value)).toBe(out));
});

describe("readSeedBody", () => {
  it("fills defaults for anything missing or of the wrong type", () => {
    expect(readSeedBody(null)).toEqual({ intent: "", summary: "Context handoff", asks: [], next: "Continue from the received context.", fragments: [], attachments: [] });
    const seed = readSeedBody({
      intent: 5,
      asks: ["one", 2, null, "two"],
      fragments: [{ name: "kept", color: "javascript:x", relevance: 7 }, { source: "nameless" }, "text", { name: "full", source: "s", color: "#0f0", relevance: 0.5, detail: "d" }],
      attachments: [{ name: "a", size: 3 }, { name: "b", size: "3" }, { size: 1 }],
    });
    expect(seed.intent).toBe("");
    expect(seed.asks).toEqual(["one", "two"]);
    expect(seed.fragments).toEqual([
      { name: "kept", source: "handoff", color: "#71BEFD", relevance: 1, detail: "" },
      { name: "full", source: "s", color: "#0f0", relevance: 0.5, detail: "d" },
    ]);
    expect(seed.attachments).toEqual([{ name: "a", size: 3 }]);
  });
});

const inbound = (over: Partial<InboundPacket> = {}): InboundPacket => ({
  packet_id: "hp_0123456789",
  status: "pending",
  title: "Welcome",
  summary: "Where things stand.",
  sender_principal_id: "ines",
  seed_body: {},
  seed_body_sha256: "ab".repeat(32),
  ...over,
});

describe("inbound packets", () => {
  it("a packet without fragments shows one built from its title and summary", () => {
    const p = inbound({ title: "" });
    expect(shownFragments(p, readSeedBody(p.seed_body))).toEqual([{ name: "Context handoff", source: "ines", color: "#71BEFD", relevance: 0.9, detail: "Where things stand." }]);
  });

  it("the continuation text carries the whole packet", () => {
    const p = inbound({ seed_body: { summary: "Gist", intent: "Do it", asks: ["a?", "b?"], next: "Go", fragments: [{ name: "F", source: "S", detail: "D" }] } });
    expect(continuationText(p)).toBe(["Picking up ines's handoff: Gist", "Intent: Do it", "Asks: a?; b?", "Next: Go", "Fragments:", "- F (S): D", "Packet: hp_0123456789"].join("\n"));
    expect(continuationText(inbound())).toBe(["Picking up ines's handoff: Context handoff", "Intent: ", "Asks: ", "Next: Continue from the received context.", "Packet: hp_0123456789"].join("\n"));
  });

  it.each([
    ["selected and listed", ["a:consumed", "b:pending"], "a", "a"],
    ["selection gone: first pending", ["a:consumed", "b:pending"], "z", "b"],
    ["nothing pending: first", ["a:consumed", "b:rejected"], null, "a"],
    ["empty", [], "a", null],
  ])("shown packet: %s", (_, spec, selected, out) => {
    const items = spec.map((s) => {
      const [packet_id, status] = s.split(":");
      return inbound({ packet_id, status });
    });
    expect(shownPacket(items, selected)?.packet_id ?? null).toBe(out);
  });
});

describe("principal and workspace", () => {
  const token = (claims: unknown) => `h.${Buffer.from(JSON.stringify(claims)).toString("base64url")}.s`;
  it.each([
    [token({ sub: "  u_7f-é " }), "u_7f-é"],
    [token({ sub: "" }), null],
    [token({ sub: 7 }), null],
    [token({ name: "x" }), null],
    [token(["sub"]), null],
    ["h.%%%.s", null],
    ["nodots", null],
    [null, null],
  ])("%j → %j", (t, sub) => expect(tokenSubject(t)).toBe(sub));

  it.each([
    ["ws_1", "ws_1"],
    ["new", null],
    ["", null],
    [null, null],
  ])("workspace %j → %j", (id, out) => expect(packetWorkspace(id)).toBe(out));
});

describe("courier timeline", () => {
  it("reads, packs each fragment, addresses and sends last", () => {
    const packet = buildPacket({ recipient: mate, brief: "", files: [{ name: "a.txt", size: 10 }], chat: null, memory: {}, picture: null, principal: "u_me", workspace: "ws", now });
    const events = courierEvents(packet, mate.name);
    expect(events.map((e) => e.delay)).toEqual([0, 950, 560, 560, 480, 680, 880, 780]);
    expect(events[0].line.text).toBe("Reading your brief · active chat 0 messages · 2 fragments…");
    expect(events[1].line.text).toBe("Understood: “Context handoff” · assembled 2 relevant fragments.");
    expect(events[3].line.text).toBe("Packed a.txt · 10 B attached 100%");
    expect(events[6].line.text).toBe("Addressing to Tomas Reyes · principal u_mate");
    expect(events.filter((e) => e.send)).toEqual([events[7]]);
    expect(events.map((e) => e.step ?? null)).toEqual([null, null, null, null, null, 1, 2, 3]);
  });

  it.each([
    [0, 1950],
    [400, 1550],
    [1700, 250],
    [3000, 250],
  ])("an answer after %d ms is shown %d ms later", (elapsed, wait) => expect(deliveryWait(elapsed)).toBe(wait));

  it.each([
    ["hp_0123", "hp_0123"],
    ["123456789012", "123456789012"],
    ["1234567890123", "12345678..."],
  ])("shortValue %s → %s", (v, out) => expect(shortValue(v)).toBe(out));
});
