import { afterEach, describe, expect, it } from "vitest";
import { readColors, readDrafts, writeColor, writeDrafts } from "./channelStore";
import {
  SWATCHES,
  buildChannels,
  canRemoveMember,
  canvasLayout,
  channelColor,
  channelExists,
  countText,
  cropLayout,
  deleteConfirmed,
  inviteExpiry,
  normaliseChannel,
  safeColor,
  tokenSub,
} from "./rules";

describe("channel names", () => {
  it.each([
    ["#Team Alpha", "team-alpha"],
    ["  ##Infra  ", "infra"],
    ["# spaced out", "spaced-out"],
    ["Ops\t \tOn  Call", "ops-on-call"],
    ["ALLCAPS", "allcaps"],
    ["", ""],
    ["###", ""],
    ["a".repeat(40), "a".repeat(32)],
    ["ü".repeat(33), "ü".repeat(32)],
  ])("%j → %j", (raw, expected) => {
    expect(normaliseChannel(raw)).toBe(expected);
  });
});

describe("channel colours", () => {
  it.each([
    ["a stored colour wins", "Trading", { trading: "#123456" }, "#123456"],
    ["a well-known name", "Trading", {}, "#FFB224"],
    ["a stored colour that is markup is ignored", "infra", { infra: "red;background:url(x)" }, "#3ED3C9"],
  ])("%s", (_, name, stored, expected) => {
    expect(channelColor(name, stored as Record<string, string>)).toBe(expected);
  });

  it("gives other names a palette colour chosen by their hash", () => {
    const seen = new Set(["ops", "growth", "design", "a", "b", "c", "d", "e", "f", "g"].map((n) => channelColor(n, {})));
    for (const color of seen) expect(safeColor(color)).toBe(color);
    expect(seen.size).toBeGreaterThan(1);
    expect(channelColor("ops", {})).toBe(channelColor("ops", {}));
  });

  it.each([
    ["#abc", "#abc"],
    ["#A1B2C3", "#A1B2C3"],
    ["#abcd", null],
    ["red", null],
    ["#12345g", null],
    ["<b>#fff</b>", null],
    [7, null],
  ])("keeps %j as a colour value: %j", (value, expected) => {
    expect(safeColor(value)).toBe(expected);
  });
});

describe("channels from projects and drafts", () => {
  const p = (key: string, kind: string, channel?: string | null) => ({ key, name: key, kind, channel });

  it("groups by trimmed channel else kind, in order of first appearance, then new drafts", () => {
    const channels = buildChannels([p("a", "trading", " desk "), p("b", "infra"), p("c", "x", "desk"), p("d", "infra", "  ")], ["desk", "Ideas", "infra-2", "ideas"]);
    expect(channels.map((c) => [c.name, c.projects.map((x) => x.key), c.draft])).toEqual([
      ["desk", ["a", "c"], false],
      ["infra", ["b", "d"], false],
      ["Ideas", [], true],
      ["infra-2", [], true],
    ]);
    expect(channelExists(channels, "DESK")).toBe(true);
    expect(channelExists(channels, "desk", "desk")).toBe(false);
  });

  it.each([
    [0, "0 projects"],
    [1, "1 project"],
    [2, "2 projects"],
  ])("counts %i as %j", (n, text) => expect(countText(n, "project")).toBe(text));
});

describe("channel storage per workspace", () => {
  afterEach(() => localStorage.clear());

  it("keeps drafts per workspace and removes the entry when empty", () => {
    writeDrafts("ws_a", ["one", "two"]);
    writeDrafts(null, ["home"]);
    expect(readDrafts("ws_a")).toEqual(["one", "two"]);
    expect(localStorage.getItem("halcyr_channels_draft_v1:default")).toBe('["home"]');
    writeDrafts("ws_a", []);
    expect(localStorage.getItem("halcyr_channels_draft_v1:ws_a")).toBeNull();
  });

  it("keeps colours by lower-case name and drops anything that is not a colour", () => {
    writeColor("ws_a", "Desk", SWATCHES[1]);
    localStorage.setItem("halcyr_channel_colors_v1:ws_b", JSON.stringify({ Ops: "#fff", bad: "url(javascript:x)" }));
    expect(readColors("ws_a")).toEqual({ desk: "#8B7CF8" });
    expect(readColors("ws_b")).toEqual({ ops: "#fff" });
    localStorage.setItem("halcyr_channels_draft_v1:ws_c", "{not json");
    expect(readDrafts("ws_c")).toEqual([]);
  });
});

describe("photo crop", () => {
  it.each([
    // natural w, h, zoom, offset → x, y, width, height
    ["a square at zoom 1 fills the window", 240, 240, 1, 0, 0, [0, 0, 120, 120]],
    ["a wide image is centred on x", 480, 240, 1, 0, 0, [-60, 0, 240, 120]],
    ["a drag moves it within the covered range", 480, 240, 1, 25, 0, [-35, 0, 240, 120]],
    ["a drag never uncovers the left edge", 480, 240, 1, 500, 0, [0, 0, 240, 120]],
    ["a drag never uncovers the right edge", 480, 240, 1, -500, 0, [-120, 0, 240, 120]],
    ["zoom 2 doubles the size, still centred", 100, 100, 2, 0, 0, [-60, -60, 240, 240]],
    ["a tall image is centred on y", 60, 120, 1, 0, 0, [0, -60, 120, 240]],
    ["a missing natural size counts as 120", 0, 0, 1, 40, -40, [0, 0, 120, 120]],
  ])("%s", (_, w, h, zoom, ox, oy, [x, y, width, height]) => {
    expect(cropLayout(w, h, zoom, ox, oy)).toEqual({ x, y, width, height });
  });

  it("scales the window to the 256-pixel canvas", () => {
    expect(canvasLayout({ x: -60, y: 0, width: 240, height: 120 })).toEqual({ x: -128, y: 0, width: 512, height: 256 });
  });
});

describe("member and invite texts", () => {
  it.each([
    ["an admin removes a member", { sub: "b", role: "member" }, true, "a", true],
    ["never an owner", { sub: "b", role: "owner" }, true, "a", false],
    ["never oneself", { sub: "a", role: "admin" }, true, "a", false],
    ["not for non-admins", { sub: "b", role: "viewer" }, false, "a", false],
  ])("%s", (_, member, isAdmin, me, expected) => {
    expect(canRemoveMember(member, isAdmin, me)).toBe(expected);
  });

  it.each([
    ["2026-12-22T10:00:00Z", "Dec 22"],
    ["2027-01-03T00:00:00.000Z", "Jan 3"],
    ["soon", "soon"],
    ["", ""],
  ])("shows the expiry %j as %j", (raw, shown) => expect(inviteExpiry(raw)).toBe(shown));

  it.each([
    ["  Client X  ", "Client X", true],
    ["Client X", "Client X", true],
    ["client x", "Client X", false],
    ["Client", "Client X", false],
  ])("confirms deletion with %j for %j: %s", (typed, name, ok) => expect(deleteConfirmed(typed, name)).toBe(ok));

  const token = (claims: unknown) => `h.${btoa(JSON.stringify(claims)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "")}.s`;
  it.each([
    ["the subject", token({ sub: "sub-123", exp: 1 }), "sub-123"],
    ["url-safe alphabet", token({ sub: "a?>>b" }), "a?>>b"],
    ["no subject", token({ exp: 1 }), null],
    ["an empty subject", token({ sub: "" }), null],
    ["not JSON", "h.bm90IGpzb24.s", null],
    ["no token", null, null],
    ["one part", "abc", null],
  ])("reads %s from the token", (_, t, sub) => expect(tokenSub(t)).toBe(sub));
});
