import { describe, expect, it } from "vitest";
import { checkKey, isHttpsAddress } from "./keyCheck";

describe("the checks of a pasted key", () => {
  const good = "sk-ant-" + "a".repeat(13); // 20 characters
  it.each([
    ["anthropic", "", false, false, null, ""],
    ["anthropic", "sk-", false, false, null, "Anthropic keys start with sk-ant-"],
    ["anthropic", "sk-ant", false, false, "bad", "Anthropic keys start with sk-ant-"],
    ["anthropic", "sk-ant-1", true, false, null, "keep going — that key looks too short"],
    ["anthropic", "AIz", false, false, null, "Anthropic keys start with sk-ant-"],
    ["anthropic", "AIza", false, false, "bad", "Anthropic keys start with sk-ant-"],
    ["anthropic", good.slice(0, 19), true, false, null, "keep going — that key looks too short"],
    ["anthropic", good, true, true, "good", "looks right · nothing is sent until you verify"],
    ["anthropic", `  ${good}  `, true, true, "good", "looks right · nothing is sent until you verify"],
    ["google", "AIza" + "b".repeat(16), true, true, "good", "looks right · nothing is sent until you verify"],
    ["openai", "sk-ant-" + "c".repeat(13), true, true, "good", "looks right · nothing is sent until you verify"],
    ["mistral", "x".repeat(20), true, true, "good", "looks right · nothing is sent until you verify"],
  ])("%s key %j: prefix %s, length %s, marked %s", (provider, key, prefixOk, lengthOk, mark, message) => {
    expect(checkKey(provider, key)).toEqual({ prefixOk, lengthOk, mark, message });
  });
});

describe("a sign-in address", () => {
  it.each([
    ["https://signin.google.example/oauth/authorize?state=x", true],
    ["HTTPS://signin.example/", true],
    ["http://signin.example/", false],
    ["javascript:alert(1)", false],
    ["data:text/html,<p>", false],
    ["//signin.example/", false],
    ["", false],
  ])("%j is opened: %s", (address, opened) => expect(isHttpsAddress(address)).toBe(opened));
});
