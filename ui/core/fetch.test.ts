import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearSession, getSession, setAccessToken, setActiveWorkspace } from "./session";
import { plainFetch, serviceFetch } from "./fetch";

interface Sent {
  url: string;
  auth: string | null;
  workspace: string | null;
  custom: string | null;
  body: string;
}

let sent: Sent[];
let answers: Array<() => Response>;

async function record(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const req = new Request(input, init);
  sent.push({
    url: req.url,
    auth: req.headers.get("Authorization"),
    workspace: req.headers.get("X-Halcyr-Workspace"),
    custom: req.headers.get("X-Custom"),
    body: await req.text(),
  });
  const next = answers.shift();
  return next ? next() : new Response("{}", { status: 200 });
}

const notMember = () =>
  new Response(JSON.stringify({ type: "about:blank", title: "Forbidden", status: 403, detail: "You are not a member of the workspace ws_x." }), { status: 403 });
const withWorkspace = (id: string) => () => new Response("{}", { status: 200, headers: { "X-Halcyr-Workspace": id } });

beforeEach(() => {
  sent = [];
  answers = [];
  clearSession();
  vi.stubGlobal("fetch", vi.fn(record));
});
afterEach(() => vi.unstubAllGlobals());

describe("serviceFetch stamping", () => {
  it("sends nothing extra and adopts nothing while signed out", async () => {
    answers.push(withWorkspace("ws_1"));
    await serviceFetch("http://s/v1/x", { headers: { "X-Custom": "c" } });
    expect(sent[0]).toMatchObject({ auth: null, workspace: null, custom: "c" });
    expect(getSession().activeWorkspaceId).toBeNull();
  });

  it.each([
    ["an address with options", () => serviceFetch("http://s/v1/x", { headers: { "X-Custom": "c", "X-Halcyr-Workspace": "mine" } })],
    ["a request object", () => serviceFetch(new Request("http://s/v1/x", { headers: { "X-Custom": "c", "X-Halcyr-Workspace": "mine" } }))],
  ])("stamps %s with the session, whose workspace header wins", async (_n, call) => {
    setAccessToken("tok");
    setActiveWorkspace("new");
    await call();
    expect(sent[0]).toMatchObject({ auth: "Bearer tok", workspace: "new", custom: "c" });
  });
});

describe("workspace adoption", () => {
  it("adopts the first named workspace after sign-in and never replaces it", async () => {
    setAccessToken("tok");
    setActiveWorkspace("new");
    answers.push(() => new Response("{}"), withWorkspace("ws_1"), withWorkspace("ws_2"));
    await serviceFetch("http://s/v1/a");
    expect(getSession().activeWorkspaceId).toBe("new");
    await serviceFetch("http://s/v1/b");
    expect(getSession().activeWorkspaceId).toBe("ws_1");
    await serviceFetch("http://s/v1/c");
    expect(getSession().activeWorkspaceId).toBe("ws_1");
    expect(sent.map((s) => s.workspace)).toEqual(["new", "new", "ws_1"]);
  });

  it("adopts in order of arrival", async () => {
    setAccessToken("tok");
    let releaseFirst!: () => void;
    const firstGate = new Promise<void>((r) => (releaseFirst = r));
    vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL) => {
      const url = new Request(input).url;
      if (url.endsWith("/slow")) {
        await firstGate;
        return withWorkspace("ws_slow")();
      }
      return withWorkspace("ws_fast")();
    }));
    const slow = serviceFetch("http://s/v1/slow");
    await serviceFetch("http://s/v1/fast");
    releaseFirst();
    await slow;
    expect(getSession().activeWorkspaceId).toBe("ws_fast");
  });
});

describe("the non-member heal", () => {
  it("drops the workspace and repeats once without it, returning the second answer", async () => {
    setAccessToken("tok");
    setActiveWorkspace("ws_x");
    answers.push(notMember, withWorkspace("ws_home"));
    const res = await serviceFetch(new Request("http://s/v1/things", { method: "POST", body: '{"a":1}', headers: { "X-Custom": "c" } }));
    expect(res.status).toBe(200);
    expect(sent).toHaveLength(2);
    expect(sent[1]).toMatchObject({ auth: "Bearer tok", workspace: null, custom: "c", body: '{"a":1}' });
    expect(getSession().activeWorkspaceId).toBe("ws_home");
  });

  it("returns a second non-member answer as it is, without a third try", async () => {
    setAccessToken("tok");
    setActiveWorkspace("ws_x");
    answers.push(notMember, notMember);
    const res = await serviceFetch("http://s/v1/things");
    expect(res.status).toBe(403);
    expect(sent).toHaveLength(2);
  });

  it.each([
    ["a 403 with another detail", () => new Response(JSON.stringify({ detail: "principal mismatch" }), { status: 403 })],
    ["a 403 whose body is not JSON", () => new Response("not a member of the workspace", { status: 403 })],
    ["a 404 naming the workspace", () => new Response(JSON.stringify({ detail: "not a member of the workspace" }), { status: 404 })],
  ])("leaves %s alone", async (_n, answer) => {
    setAccessToken("tok");
    setActiveWorkspace("ws_x");
    answers.push(answer);
    await serviceFetch("http://s/v1/things");
    expect(sent).toHaveLength(1);
    expect(getSession().activeWorkspaceId).toBe("ws_x");
  });

  it("does not repeat when another call already dropped the workspace", async () => {
    setAccessToken("tok");
    setActiveWorkspace("ws_x");
    answers.push(notMember);
    const pending = serviceFetch("http://s/v1/things");
    setActiveWorkspace(null);
    const res = await pending;
    expect(res.status).toBe(403);
    expect(sent).toHaveLength(1);
  });
});

describe("plainFetch", () => {
  it("sends again without a signal the stack refused", async () => {
    const calls: Array<RequestInit | undefined> = [];
    vi.stubGlobal("fetch", vi.fn(async (_input: RequestInfo | URL, init?: RequestInit) => {
      calls.push(init);
      if (init?.signal) throw new TypeError("Failed to construct 'Request': member signal is not of type AbortSignal.");
      return new Response("ok");
    }));
    const res = await plainFetch("http://s/v1/x", { signal: new AbortController().signal, method: "GET" });
    expect(await res.text()).toBe("ok");
    expect(calls).toHaveLength(2);
    expect(calls[1]).toEqual({ method: "GET" });
  });

  it("passes other failures through unchanged", async () => {
    const boom = new TypeError("Failed to fetch");
    vi.stubGlobal("fetch", vi.fn(async () => { throw boom; }));
    await expect(plainFetch("http://s/v1/x", { signal: new AbortController().signal })).rejects.toBe(boom);
  });
});
