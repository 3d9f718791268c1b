import { beforeEach, describe, expect, it, vi } from "vitest";
import { AUTH_KEY, SESSION_EXPIRED_KEY, createSessionStore, readStoredSession } from "./session";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("loading the stored session", () => {
  it.each([
    ["missing key", null, { accessToken: null, activeWorkspaceId: null }],
    ["not JSON", "{oops", { accessToken: null, activeWorkspaceId: null }],
    ["a JSON list", "[1,2]", { accessToken: null, activeWorkspaceId: null }],
    ["both texts", '{"accessToken":"t","activeWorkspaceId":"ws"}', { accessToken: "t", activeWorkspaceId: "ws" }],
    ["numeric token, text workspace", '{"accessToken":5,"activeWorkspaceId":"ws"}', { accessToken: null, activeWorkspaceId: "ws" }],
    ["workspace not a text", '{"accessToken":"t","activeWorkspaceId":7}', { accessToken: "t", activeWorkspaceId: null }],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(AUTH_KEY, stored);
    expect(readStoredSession(localStorage)).toEqual(expected);
  });

  it("falls back to signed out when storage cannot be reached", () => {
    const store = createSessionStore(() => null, () => null);
    expect(store.getSession()).toEqual({ accessToken: null, activeWorkspaceId: null });
    store.setAccessToken("t");
    expect(store.getSession().accessToken).toBe("t");
  });
});

describe("changing the session", () => {
  it("persists only while a token is held, and never a workspace without one", () => {
    const store = createSessionStore();
    store.setActiveWorkspace("ws");
    expect(store.getSession().activeWorkspaceId).toBe("ws");
    expect(localStorage.getItem(AUTH_KEY)).toBeNull();
    store.setAccessToken("tok");
    expect(JSON.parse(localStorage.getItem(AUTH_KEY)!)).toEqual({ accessToken: "tok", activeWorkspaceId: "ws" });
    store.setAccessToken("");
    expect(localStorage.getItem(AUTH_KEY)).toBeNull();
  });

  it("notifies in subscription order after effective changes only, with a fresh snapshot each time", () => {
    const store = createSessionStore();
    const calls: string[] = [];
    const seen: unknown[] = [];
    store.subscribeSession(() => calls.push("a"));
    const off = store.subscribeSession(() => {
      calls.push("b");
      seen.push(store.getSession());
    });
    const before = store.getSession();
    store.setAccessToken("t");
    store.setAccessToken("t");
    store.setActiveWorkspace(null);
    store.setActiveWorkspace("new");
    store.setActiveWorkspace("new");
    expect(calls).toEqual(["a", "b", "a", "b"]);
    expect(seen[0]).not.toBe(seen[1]);
    expect(before).toEqual({ accessToken: null, activeWorkspaceId: null });
    expect(Object.isFrozen(store.getSession())).toBe(true);
    off();
    store.clearSession();
    expect(calls).toEqual(["a", "b", "a", "b", "a"]);
  });

  it("clearing an empty session notifies nobody and writes nothing", () => {
    const store = createSessionStore();
    const listener = vi.fn();
    store.subscribeSession(listener);
    const setItem = vi.spyOn(Storage.prototype, "removeItem");
    store.clearSession();
    expect(listener).not.toHaveBeenCalled();
    expect(setItem).not.toHaveBeenCalled();
    setItem.mockRestore();
  });

  it("keeps working in memory when storage writes fail", () => {
    const broken = { setItem: () => { throw new Error("full"); }, removeItem: () => { throw new Error("full"); }, getItem: () => null } as unknown as Storage;
    const store = createSessionStore(() => broken, () => broken);
    store.setAccessToken("t");
    expect(store.getSession().accessToken).toBe("t");
    expect(store.sessionExpiredNoted()).toBe(false);
    store.dismissSessionExpired();
  });
});

describe("authHeaders", () => {
  it.each([
    [null, null, []],
    [null, "ws", []],
    ["t", null, [["Authorization", "Bearer t"]]],
    ["t", "", [["Authorization", "Bearer t"]]],
    ["t", "new", [["Authorization", "Bearer t"], ["X-Halcyr-Workspace", "new"]]],
  ])("token %s, workspace %s", (token, ws, expected) => {
    const store = createSessionStore();
    store.setAccessToken(token);
    store.setActiveWorkspace(ws);
    expect(store.authHeaders()).toEqual(expected);
  });
});

describe("session expiry flag", () => {
  it("stays readable until dismissed, so a render that is thrown away does not lose it", () => {
    const store = createSessionStore();
    sessionStorage.setItem(SESSION_EXPIRED_KEY, "1");
    expect(store.sessionExpiredNoted()).toBe(true);
    expect(store.sessionExpiredNoted()).toBe(true);
    store.dismissSessionExpired();
    expect(store.sessionExpiredNoted()).toBe(false);
  });

  it("is set only when a token is still held", () => {
    const store = createSessionStore();
    store.expireSession();
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBeNull();
    store.setAccessToken("t");
    store.expireSession();
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBe("1");
    expect(store.getSession()).toEqual({ accessToken: null, activeWorkspaceId: null });
  });
});
