import { describe, expect, it } from "vitest";
import { signedInService } from "../../runs/testing/signedInService";
import { discardSession, getEvents, getTracker, listWorktree, readWorktreeFile, setDepth, uploadFiles } from "./endpoints";
import { fetchEventRange, PAGE_SIZE, type EventPage } from "./eventsPager";
import { fileReading, shownSize } from "./fileContent";
import { readSearchHits, readStoredEvents, readTimeline, readWorkSession, repoName } from "./records";
import { WorkSessionRequestError } from "./request";

let respond: (req: Request) => Response = () => Response.json({});
const asked = signedInService((req) => respond(req));

const problem = (status: number, body: object) => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/problem+json" } });

describe("the request road", () => {
  it("sends JSON with the session's token and workspace", async () => {
    respond = () => Response.json({ slug: "a b", reasoning_effort: "think" });
    const record = await setDepth("a b", "think");
    expect(record).toEqual({ slug: "a b", reasoning_effort: "think" });
    const req = asked[0]!;
    expect(req.method).toBe("POST");
    expect(new URL(req.url).pathname).toBe("/v1/work-sessions/a%20b/reasoning-effort");
    expect(req.headers.get("authorization")).toBe("Bearer tok");
    expect(req.headers.get("x-halcyr-workspace")).toBe("ws1");
    expect(req.headers.get("content-type")).toBe("application/json");
    expect(await req.json()).toEqual({ reasoning_effort: "think" });
  });

  it.each([
    ["the problem's detail", problem(409, { title: "Conflict", detail: "close already running" }), "close already running", 409],
    ["the problem's title", problem(400, { title: "Bad slug" }), "Bad slug", 400],
    ["no body", new Response(null, { status: 413 }), "work-session request failed (413)", 413],
    ["a body that is not JSON", new Response("<html>oops</html>", { status: 502 }), "work-session request failed (502)", 502],
  ])("a failure carries %s", async (_name, answer, message, status) => {
    respond = () => answer;
    const error = await uploadFiles("s", [{ name: "a.txt", mime: "text/plain", data_b64: "YQ==" }]).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(WorkSessionRequestError);
    expect(error).toMatchObject({ message, status });
  });

  it("discards with the worktree, forcing only when asked", async () => {
    respond = () => new Response(null, { status: 204 });
    await discardSession("s", false);
    await discardSession("s", true);
    expect(asked.map((r) => [r.method, new URL(r.url).search])).toEqual([
      ["DELETE", "?removeWorktree=true"],
      ["DELETE", "?removeWorktree=true&force=true"],
    ]);
  });

  it("a missing tracker is an empty result; other failures are errors", async () => {
    respond = () => problem(404, { title: "Not Found" });
    expect(await getTracker("s")).toBeNull();
    respond = () => problem(500, { detail: "tracker store down" });
    await expect(getTracker("s")).rejects.toThrow("tracker store down");
  });

  it("reads events after a cursor and leaves the cursor out when there is none", async () => {
    respond = () => Response.json({ events: [{ seq: 4, kind: "ev", created_at: "t", payload: "{}" }] });
    await getEvents("s", 3);
    await getEvents("s", 0);
    expect(asked.map((r) => new URL(r.url).search)).toEqual(["?after_seq=3&limit=100", "?limit=100"]);
  });
});

describe("the worktree", () => {
  const entries = (n: number) => Array.from({ length: n }, (_, i) => ({ path: `f${i}`, is_dir: false, size_bytes: i }));

  it("offers a next page only after a full one", async () => {
    respond = () => Response.json({ entries: entries(200) });
    expect((await listWorktree("s", { path: "src" })).next).toBe("f199");
    respond = () => Response.json({ entries: entries(199) });
    expect((await listWorktree("s", { changed: true, path: "src", after: "f199" })).next).toBeNull();
    expect(asked.map((r) => new URL(r.url).search)).toEqual(["?path=src&limit=200", "?changed=1&limit=200&after=f199"]);
  });

  it.each([
    ["listing", () => listWorktree("s"), new Response(null, { status: 403 }), "listing the worktree failed (403)"],
    ["listing with a problem", () => listWorktree("s"), problem(404, { detail: "no such folder" }), "no such folder"],
    ["opening", () => readWorktreeFile("s", "a.txt"), new Response("x", { status: 500 }), "opening the file failed (500)"],
  ])("%s fails with its own words", async (_name, call, answer, message) => {
    respond = () => answer;
    await expect(call()).rejects.toThrow(message);
  });

  it("reads a text file with its headers", async () => {
    respond = () => new Response("hello", { headers: { "content-type": "text/x-go; charset=utf-8", "x-file-size": "900000", "x-file-truncated": "true" } });
    const file = await readWorktreeFile("s", "main.go");
    expect(file).toMatchObject({ reading: "text", text: "hello", size: 900000, truncated: true, binary: false });
    expect(new URL(asked[0]!.url).search).toBe("?path=main.go&max_bytes=524288");
  });
});

describe("file readings", () => {
  it.each([
    ["text/plain", false, "text"],
    [" Application/JSON ; charset=utf-8", false, "text"],
    ["application/x-sh", false, "text"],
    ["image/svg+xml", false, "text"],
    ["text/plain", true, "none"],
    ["image/png", true, "image"],
    ["image/svg+xml", true, "image"],
    ["application/octet-stream", false, "none"],
    ["application/pdf", false, "none"],
    [null, false, "none"],
  ] as const)("%s (binary %s) reads as %s", (mime, binary, reading) => {
    expect(fileReading(mime, binary)).toBe(reading);
  });

  it.each([
    ["1200", 5, 1200],
    ["0", 5, 5],
    ["-3", 5, 5],
    ["abc", 5, 5],
    [null, 5, 5],
  ] as const)("size header %s with %i bytes shows %i", (header, received, shown) => {
    expect(shownSize(header, received)).toBe(shown);
  });
});

describe("answer normalisation", () => {
  it("reads a record whatever arrived", () => {
    expect(readWorkSession(null)).toEqual({});
    expect(readWorkSession({ slug: "s", head_seq: "12", attached: 2, alive: "yes", close_meta: [1], model: 5 })).toEqual({ slug: "s", attached: 2 });
  });

  it("drops list entries without finite sequence numbers", () => {
    expect(readStoredEvents({ events: [{ seq: 1 }, { seq: "2" }, { seq: Number.NaN }, null] })).toEqual([{ seq: 1, kind: "", created_at: "", payload: "" }]);
    expect(readTimeline({ entries: [{ seq: 3, excerpt: "x" }, { seq: null }] })).toEqual({ entries: [{ seq: 3, excerpt: "x", source: "" }], next_before_seq: 0 });
    const hits = readSearchHits({ hits: [{ seq_from: 1, seq_to: 2, facets: { tools: ["Bash", 3] } }, { seq_from: 1 }] });
    expect(hits).toEqual([{ seq_from: 1, seq_to: 2, snippet: "", facets: { tools: ["Bash"], files: [], agents: [], error_count: 0 }, lexeme_overflow: 0, matched: "" }]);
  });

  it.each([
    ["https://git.example/team/api.git", "api"],
    ["/home/me/src/kestrel/", "kestrel"],
    ["", "scratch"],
    [undefined, "scratch"],
  ])("repository %s is named %s", (repo, name) => {
    expect(repoName(repo)).toBe(name);
  });
});

describe("paging stored events", () => {
  /** A store of events 1..last where `skip` are missing and `bad` hold unparseable payloads. */
  function store(last: number, options: { shortAt?: number; bad?: number[] } = {}) {
    const calls: number[] = [];
    const page: EventPage = async (after, limit) => {
      calls.push(after);
      const out = [];
      for (let seq = after + 1; seq <= last && out.length < limit; seq++) {
        out.push({ seq, kind: "ev", created_at: "", payload: options.bad?.includes(seq) ? "{oops" : JSON.stringify({ n: seq }) });
        if (seq === options.shortAt) break;
      }
      return out;
    };
    return { page, calls };
  }

  it.each([
    ["stops when the head is reached", 0, 1000, store(1500), [0, 500], 1000, 1000],
    ["keeps only events up to the head", 0, 700, store(1500), [0, 500], 700, 700],
    ["stops on a short page, known only as far as it went", 0, 1200, store(1200, { shortAt: 620 }), [0, 500], 620, 620],
    ["stops on an empty page: nothing more is stored", 600, 1200, store(600), [600], 0, 1200],
    ["nothing to fetch", 800, 800, store(900), [], 0, 800],
  ])("%s", async (_name, after, head, { page, calls }, pagesAsked, count, reached) => {
    const range = await fetchEventRange(after, head, page);
    expect(calls).toEqual(pagesAsked);
    expect(range.events).toHaveLength(count);
    expect(range.reached).toBe(reached);
    if (count > 0) expect(range.events.at(-1)!.seq).toBeLessThanOrEqual(head);
  });

  it("stops after the page bound even when the service keeps answering full pages", async () => {
    const calls: number[] = [];
    const endless: EventPage = async (after) => {
      calls.push(after);
      return Array.from({ length: PAGE_SIZE }, () => ({ seq: after + 1, kind: "ev", created_at: "", payload: "{}" }));
    };
    const range = await fetchEventRange(0, 1000, endless);
    expect(calls).toHaveLength(Math.ceil(1000 / PAGE_SIZE) + 2);
    expect(range.reached).toBeLessThan(1000);
  });

  it("skips payloads that are not JSON", async () => {
    const { page } = store(10, { bad: [3, 4] });
    const { events, reached } = await fetchEventRange(0, 10, page);
    expect(events.map((e) => e.seq)).toEqual([1, 2, 5, 6, 7, 8, 9, 10]);
    expect(events[0]!.event).toEqual({ n: 1 });
    expect(reached).toBe(10);
  });
});
