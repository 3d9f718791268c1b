import { beforeEach, describe, expect, it, vi } from "vitest";
import { SESSION_EXPIRED_KEY, createSessionStore } from "./session";
import { isProductApiAddress, watchForExpiry } from "./expiryWatcher";

const BASE = "http://127.0.0.1:8443/welcome";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("product-API addresses", () => {
  it.each([
    ["http://127.0.0.1:8443/v1/runs", true],
    ["http://127.0.0.1:8443/v1", true],
    ["/v1/health", true],
    ["v1/health", true],
    ["http://127.0.0.1:8443/v10/runs", false],
    ["http://127.0.0.1:8443/v1runs", false],
    ["/auth/me", false],
    ["http://[bad", false],
  ])("%s → %s", (address, expected) => {
    expect(isProductApiAddress(address, BASE)).toBe(expected);
  });
});

describe("the expiry watcher", () => {
  function setup(status: number) {
    const store = createSessionStore();
    store.setAccessToken("t");
    const inner = vi.fn(async () => new Response(null, { status }));
    return { store, watched: watchForExpiry(inner, store, () => BASE), inner };
  }

  it.each([
    ["a string address", "http://127.0.0.1:8443/v1/runs"],
    ["a URL object", new URL("http://127.0.0.1:8443/v1/runs")],
    ["a request object", new Request("http://127.0.0.1:8443/v1/runs")],
  ])("ends the session on a 401 from %s", async (_n, input) => {
    const { store, watched } = setup(401);
    const response = await watched(input);
    expect(response.status).toBe(401);
    expect(store.getSession().accessToken).toBeNull();
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBe("1");
  });

  it.each([
    ["a 401 on sign-in", "/auth/me", 401],
    ["a 401 on a look-alike path", "/v1x/runs", 401],
    ["a 403 on the product API", "/v1/runs", 403],
  ])("keeps the session on %s", async (_n, address, status) => {
    const { store, watched } = setup(status);
    await watched(address);
    expect(store.getSession().accessToken).toBe("t");
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBeNull();
  });

  it("ignores a 401 for a request sent while signed out", async () => {
    const store = createSessionStore();
    const watched = watchForExpiry(async () => new Response(null, { status: 401 }), store, () => BASE);
    const pending = watched("/v1/runs");
    store.setAccessToken("later");
    await pending;
    expect(store.getSession().accessToken).toBe("later");
  });

  it("leaves the flag unset when the user signed out before the 401 arrived", async () => {
    const store = createSessionStore();
    store.setAccessToken("t");
    let answer!: (r: Response) => void;
    const watched = watchForExpiry(() => new Promise<Response>((r) => (answer = r)), store, () => BASE);
    const pending = watched("/v1/runs");
    store.clearSession();
    answer(new Response(null, { status: 401 }));
    await pending;
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBeNull();
  });
});
