import { describe, expect, it } from "vitest";
import { openRunEventStream } from "./eventStream";
import type { RunEvent } from "./events";
import { signedInService } from "./testing/signedInService";

let respond: (req: Request) => Response | Promise<Response>;
const asked = signedInService((req) => respond(req));

function collect(runId: string, lastEventId?: number) {
  const log: string[] = [];
  const events: RunEvent[] = [];
  let settle!: () => void;
  const done = new Promise<void>((r) => (settle = r));
  const cancel = openRunEventStream(
    runId,
    {
      onOpen: () => log.push("open"),
      onEvent: (e) => events.push(e),
      onClose: () => (log.push("close"), settle()),
      onError: (e) => (log.push(`error: ${(e as Error).message}`), settle()),
    },
    { lastEventId },
  );
  return { log, events, done, cancel };
}

function body(chunks: string[], fail = false): ReadableStream<Uint8Array> {
  const enc = new TextEncoder();
  const queue = [...chunks];
  return new ReadableStream({
    pull(c) {
      const next = queue.shift();
      if (next !== undefined) c.enqueue(enc.encode(next));
      else if (fail) c.error(new TypeError("network error"));
      else c.close();
    },
  });
}

describe("openRunEventStream", () => {
  it("asks with the bearer token, the workspace and Last-Event-ID, and reads events to a clean end", async () => {
    respond = () => new Response(body(["id: 8\nevent: run.cancelled\nda", "ta: {}\n\n", "id: 9\nevent: run.failed\ndata: {}"]), { status: 200 });
    const s = collect("r/1", 7);
    await s.done;
    const req = asked[0]!;
    expect(new URL(req.url).pathname).toBe("/v1/runs/r%2F1/events");
    expect(req.headers.get("Accept")).toBe("text/event-stream");
    expect(req.headers.get("Authorization")).toBe("Bearer tok");
    expect(req.headers.get("Last-Event-ID")).toBe("7");
    expect([...req.headers.keys()].some((k) => k.toLowerCase().includes("workspace"))).toBe(true);
    expect(s.events.map((e) => e.id)).toEqual([8, 9]);
    expect(s.log).toEqual(["open", "close"]);
  });

  it("sends no Last-Event-ID before the first event and reports a refused connect", async () => {
    respond = () => new Response("nope", { status: 503, statusText: "Service Unavailable" });
    const s = collect("r1");
    await s.done;
    expect(asked[0]!.headers.has("Last-Event-ID")).toBe(false);
    expect(s.log).toEqual(["error: SSE connect failed: 503 Service Unavailable"]);
  });

  it("reports a cut body as a failure, after the events that arrived", async () => {
    respond = () => new Response(body(["id: 1\nevent: run.paused\ndata: {}\n\n"], true));
    const s = collect("r1");
    await s.done;
    expect(s.events).toHaveLength(1);
    expect(s.log).toEqual(["open", "error: network error"]);
  });

  it("ends silently when cancelled", async () => {
    let started!: () => void;
    const reached = new Promise<void>((r) => (started = r));
    respond = (req) =>
      new Promise((_, reject) => {
        started();
        req.signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      });
    const s = collect("r1");
    await reached;
    s.cancel();
    await new Promise((r) => setTimeout(r, 20));
    expect(s.log).toEqual([]);
  });
});
