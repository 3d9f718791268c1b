import { describe, expect, it } from "vitest";
import { isValidEmail } from "./email";
import { applyInput, applyPaste, emptyDigits } from "./codeDigits";
import { readyChips, readyHeading, splitName, toggleFocus } from "./onboarding";
import { providerForm } from "./providerSignIn";
import { readProviderSettings, providerEnabled } from "../core/config";

describe("isValidEmail", () => {
  it.each([
    ["ada@halcyr.dev", true],
    ["  ada@halcyr.dev  ", true],
    ["a.b+c@mail.example.co", true],
    ["ada@halcyr", false],
    ["ada @halcyr.dev", false],
    ["ada@hal cyr.dev", false],
    ["ada@@halcyr.dev", false],
    ["@halcyr.dev", false],
    ["ada@.", false],
    ["", false],
  ])("%j → %s", (text, valid) => expect(isValidEmail(text)).toBe(valid));
});

describe("code digits", () => {
  const some = ["1", "2", "", "", "", ""];
  it.each([
    ["a digit moves on", emptyDigits(), 0, "4", ["4", "", "", "", "", ""], 1, false],
    ["a letter leaves the box empty and the focus put", emptyDigits(), 2, "x", ["", "", "", "", "", ""], null, false],
    ["a digit after a letter keeps the digit", emptyDigits(), 0, "a7", ["7", "", "", "", "", ""], 1, false],
    ["replacing a digit keeps the first typed", some, 1, "9", ["1", "9", "", "", "", ""], 2, false],
    ["the last box completes the code", ["1", "2", "3", "4", "5", ""], 5, "6", ["1", "2", "3", "4", "5", "6"], null, true],
    ["autofill of six digits fills every box", emptyDigits(), 0, "483920", ["4", "8", "3", "9", "2", "0"], 5, true],
    ["autofill of three digits fills from the first box", some, 3, "987", ["9", "8", "7", "", "", ""], 3, false],
    ["a digit typed after the one a box holds keeps the first, the others stay", ["1", "2", "3", "4", "", ""], 2, "35", ["1", "2", "3", "4", "", ""], 3, false],
    ["a digit typed before the one a box holds keeps the first", ["1", "2", "3", "4", "", ""], 2, "53", ["1", "2", "5", "4", "", ""], 3, false],
    ["a digit typed beside the last box's digit completes the code", ["1", "2", "3", "4", "5", "6"], 5, "67", ["1", "2", "3", "4", "5", "6"], null, true],
    ["autofill into a box that holds a digit still fills every box", ["4", "", "", "", "", ""], 0, "483920", ["4", "8", "3", "9", "2", "0"], 5, true],
  ])("%s", (_n, digits, index, value, expected, focus, complete) => {
    expect(applyInput(digits, index, value)).toEqual({ digits: expected, focus, complete });
  });

  it.each([
    ["code: 12-34-56", ["1", "2", "3", "4", "5", "6"], true],
    ["1234567890", ["1", "2", "3", "4", "5", "6"], true],
    ["12 3", ["1", "2", "3", "", "", ""], false],
  ])("pasting %j", (text, digits, complete) => {
    expect(applyPaste(text)).toMatchObject({ digits, complete });
  });

  it("ignores a paste without digits", () => expect(applyPaste("no code here")).toBeNull());
});

describe("onboarding texts", () => {
  it.each([
    ["Ada", { firstName: "Ada", lastName: "" }],
    ["  Ada   King  Lovelace ", { firstName: "Ada", lastName: "King Lovelace" }],
    ["", { firstName: "", lastName: "" }],
  ])("splitName(%j)", (name, parts) => expect(splitName(name)).toEqual(parts));

  it.each([
    ["Ada Lovelace", "You’re all set, Ada"],
    ["", "You’re all set"],
  ])("readyHeading(%j)", (name, heading) => expect(readyHeading(name)).toBe(heading));

  it("keeps focus picks in the order chosen and shows route when none", () => {
    const picked = toggleFocus(toggleFocus([], "drift"), "route");
    expect(picked).toEqual(["drift", "route"]);
    expect(readyChips(picked).map((c) => c.track)).toEqual(["drift-detection", "multi-model-orchestration"]);
    expect(toggleFocus(picked, "drift")).toEqual(["route"]);
    expect(readyChips([]).map((c) => c.track)).toEqual(["multi-model-orchestration"]);
  });
});

describe("provider sign-in", () => {
  it.each([
    ["off", false, "google,github", "", "google", false],
    ["on and listed", true, " Google , x", "", "google", true],
    ["on as the single provider", true, "", " GitHub ", "github", true],
    ["on but not listed", true, "google", "", "github", false],
  ])("%s", (_n, on, list, single, provider, expected) => {
    expect(providerEnabled(readProviderSettings(on, list, single, ""), provider)).toBe(expected);
  });

  it.each([
    ["1", true],
    ["TRUE", true],
    ["yes", false],
  ])("development hint %j → %s", (value, on) => expect(readProviderSettings(false, "", "", value).devCodeHint).toBe(on));

  const flow = (nodes: unknown[], action: unknown = "https://idp/self-service/login?flow=1") => ({ ui: { action, nodes } });
  const node = (name: string, value: string) => ({ attributes: { name, value } });

  it("reads the form target and csrf token", () => {
    expect(providerForm(flow([node("csrf_token", "c1"), node("provider", "github")]), "github")).toEqual({
      action: "https://idp/self-service/login?flow=1",
      csrf: "c1",
    });
  });

  it.each([
    ["the provider is not offered", flow([node("provider", "google")])],
    ["there is no action", flow([node("provider", "github")], null)],
  ])("refuses when %s", (_n, f) => {
    expect(() => providerForm(f, "github")).toThrow('Sign-in provider "github" is not available.');
  });
});
