import { describe, expect, it } from "vitest";
import { accountInitials, fullName, inboundTitle } from "./accountInitials";
import { shortcutFor } from "./shortcuts";
import { shouldRefreshOnReturn } from "./returnRefresh";

describe("accountInitials", () => {
  it.each([
    [null, "··"],
    [{ firstName: "ada", lastName: "lovelace", email: "a@b.c" }, "AL"],
    [{ firstName: "Ada", lastName: "" }, "A"],
    [{ firstName: "", lastName: "Lovelace" }, "L"],
    [{ firstName: "", lastName: "", email: "zed@x.io" }, "Z"],
    [{ firstName: "", lastName: "", email: "" }, "?"],
  ])("%j → %s", (profile, expected) => expect(accountInitials(profile)).toBe(expected));

  it("joins the full name", () => expect(fullName({ firstName: "Ada", lastName: "Lovelace" })).toBe("Ada Lovelace"));
});

describe("inboundTitle", () => {
  it.each([
    [0, "Inbound hand-offs"],
    [1, "Inbound · 1 parcel"],
    [2, "Inbound · 2 parcels"],
  ])("%d → %s", (n, title) => expect(inboundTitle(n)).toBe(title));
});

describe("shortcutFor", () => {
  const key = (k: string, mods: Partial<{ meta: boolean; ctrl: boolean; shift: boolean; alt: boolean }> = {}) => ({
    key: k,
    metaKey: Boolean(mods.meta),
    ctrlKey: Boolean(mods.ctrl),
    shiftKey: Boolean(mods.shift),
    altKey: Boolean(mods.alt),
  });
  it.each([
    [key("J", { ctrl: true, shift: true }), false, "home"],
    [key("j", { meta: true, shift: true }), true, "home"],
    [key("j", { ctrl: true }), false, null],
    [key(",", { meta: true }), false, "settings"],
    [key(",", { ctrl: true }), true, null],
    [key(",", { ctrl: true, alt: true }), false, null],
    [key(","), false, null],
  ])("%j in editable %s → %s", (e, editable, expected) => expect(shortcutFor(e, editable)).toBe(expected));
});

describe("shouldRefreshOnReturn", () => {
  it.each([
    ["hidden", false, 50_000, null, false, false],
    ["first return", true, 50_000, null, false, true],
    ["too soon", true, 50_000, 45_000, false, false],
    ["ten seconds later", true, 55_000, 45_000, false, true],
    ["while sending", true, 90_000, 45_000, true, false],
  ])("%s", (_n, visible, now, last, sending, expected) => {
    expect(shouldRefreshOnReturn(visible, now, last, sending)).toBe(expected);
  });
});
