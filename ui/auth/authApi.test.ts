import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearSession, getSession, setAccessToken } from "../core/session";
import { AuthError } from "../core/problem";
import { completeProviderSignIn, fetchMe, requestCode, verifyCode } from "./authApi";
import { beginAccount, isOnboarded, markOnboarded, readUserRecord, writeKnownUser } from "./userRecord";

let sent: Request[];
let answer: () => Response;

beforeEach(() => {
  localStorage.clear();
  clearSession();
  sent = [];
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push(new Request(new URL(String(input), "http://app.local/"), init));
    return answer();
  }));
});
afterEach(() => vi.unstubAllGlobals());

const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });

describe("sign-in calls", () => {
  it("sends the code request to the page origin without session headers", async () => {
    setAccessToken("old");
    answer = json(202, { sent: true });
    await requestCode("ada@halcyr.dev");
    expect(sent[0].url).toBe("http://app.local/auth/request-code");
    expect(sent[0].headers.get("Authorization")).toBeNull();
    expect(sent[0].headers.get("Content-Type")).toBe("application/json");
    expect(await sent[0].json()).toEqual({ email: "ada@halcyr.dev" });
  });

  it("stores the token and the new-workspace placeholder after a verified code", async () => {
    answer = json(200, { access_token: "tok", sub: "u1", newUser: true });
    expect(await verifyCode("ada@halcyr.dev", "123456")).toEqual({ sub: "u1", newUser: true });
    expect(getSession()).toEqual({ accessToken: "tok", activeWorkspaceId: "new" });
  });

  it.each([
    ["no token", { sub: "u1", newUser: false }],
    ["an empty token", { access_token: "", sub: "u1" }],
    ["a numeric token", { access_token: 42, sub: "u1" }],
  ])("treats a success with %s as a failure and keeps signed out", async (_n, body) => {
    answer = json(200, body);
    await expect(verifyCode("a@b.co", "123456")).rejects.toBeInstanceOf(AuthError);
    expect(getSession().accessToken).toBeNull();
  });

  it.each([
    ["detail", json(400, { title: "Bad Request", detail: "That code is wrong. 4 tries left." }), "That code is wrong. 4 tries left."],
    ["title when detail is empty", json(400, { title: "Bad Request", detail: "" }), "Bad Request"],
    ["title when detail is a list", json(422, { title: "Unprocessable", detail: [{ msg: "x" }] }), "Unprocessable"],
    ["the fallback for a body that is not JSON", () => new Response("oops", { status: 502 }), "Request failed (502)"],
    ["the fallback for an empty body", () => new Response(null, { status: 429 }), "Request failed (429)"],
  ])("a failure's message is its %s", async (_n, a, message) => {
    answer = a;
    const error = await verifyCode("a@b.co", "000000").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AuthError);
    expect((error as AuthError).message).toBe(message);
    expect((error as AuthError).name).toBe("AuthError");
  });

  it("sends the session with the profile read", async () => {
    setAccessToken("tok");
    answer = json(200, { email: "a@b.co", firstName: "A", lastName: "B" });
    expect(await fetchMe()).toMatchObject({ email: "a@b.co" });
    expect(sent[0].headers.get("Authorization")).toBe("Bearer tok");
  });

  it.each([
    ["401 means nothing is pending", json(401, { title: "Unauthorized" }), null],
    ["a sign-in completes", json(200, { access_token: "tok", sub: "u2", newUser: false }), { sub: "u2", newUser: false }],
  ])("provider session: %s", async (_n, a, expected) => {
    answer = a;
    expect(await completeProviderSignIn()).toEqual(expected);
  });
});

describe("the user record", () => {
  it("belongs to one account: a different one starts fresh and not onboarded", () => {
    beginAccount("u1", "ada@halcyr.dev");
    writeKnownUser("u1", "ada@halcyr.dev");
    expect(isOnboarded()).toBe(true);
    beginAccount("u2", "bo@halcyr.dev");
    expect(readUserRecord()).toEqual({ sub: "u2", email: "bo@halcyr.dev", name: "", role: "", focus: [], onboarded: false });
    expect(isOnboarded()).toBe(false);
  });

  it("keeps a returning account's profile when it signs in again", () => {
    localStorage.setItem("halcyr_user", JSON.stringify({ sub: "u1", email: "a@b.co", name: "Ada", role: "eng", focus: ["route"], onboarded: true }));
    beginAccount("u1", "a@b.co");
    writeKnownUser("u1", "a@b.co");
    expect(readUserRecord()).toMatchObject({ name: "Ada", role: "eng", focus: ["route"], onboarded: true });
  });

  it("marks onboarded while keeping what it holds, defaulting what is missing", () => {
    localStorage.setItem("halcyr_user", JSON.stringify({ email: "a@b.co", focus: "junk" }));
    markOnboarded();
    expect(readUserRecord()).toEqual({ sub: "", email: "a@b.co", name: "", role: "", focus: [], onboarded: true });
  });

  it("reads a malformed record as none", () => {
    localStorage.setItem("halcyr_user", "{nope");
    expect(readUserRecord()).toBeNull();
    expect(isOnboarded()).toBe(false);
  });
});
