import { afterEach, describe, expect, it } from "vitest";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { signedInService } from "../../runs/testing/signedInService";
import { mergeRow, useSessionDetail, useSessionTracker, useWorkSessions, workSessionKeys } from "./queries";

let respond: (req: Request) => Response = () => Response.json({});
const asked = signedInService((req) => respond(req));
afterEach(cleanup);

function setup() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={cache}>{children}</QueryClientProvider>;
  return { cache, wrapper };
}

describe("cached work-session reads", () => {
  it.each([
    ["all", workSessionKeys.all(), ["work-sessions"]],
    ["one", workSessionKeys.one("s"), ["work-sessions", "s"]],
    ["disabled part", workSessionKeys.part(null, "graph"), ["work-sessions", "none", "graph"]],
  ])("key %s", (_name, key, expected) => {
    expect(key).toEqual(expected);
  });

  it("reads the list and merges an answer into its row", async () => {
    respond = () => Response.json({ sessions: [{ slug: "a", model: "opus" }, { slug: "b" }] });
    const { cache, wrapper } = setup();
    const { result } = renderHook(() => useWorkSessions(), { wrapper });
    await waitFor(() => expect(result.current.data).toHaveLength(2));
    mergeRow(cache, "a", { model: "sonnet", close_state: "requested" });
    await waitFor(() => expect(result.current.data?.[0]).toEqual({ slug: "a", model: "sonnet", close_state: "requested" }));
  });

  it("reads the detail only while a close runs, and a 404 then means the close finished", async () => {
    respond = () => Response.json({}, { status: 404 });
    const { cache, wrapper } = setup();
    cache.setQueryData(workSessionKeys.all(), [{ slug: "idle" }, { slug: "closing", close_state: "publishing", close_note: "x" }]);
    const idle = renderHook(() => useSessionDetail("idle", cache), { wrapper });
    const closing = renderHook(() => useSessionDetail("closing", cache), { wrapper });
    await waitFor(() => expect(closing.result.current.isSuccess).toBe(true));
    expect(closing.result.current.data).toEqual({ slug: "closing", status: "reaped", close_state: "done", close_note: "" });
    expect(idle.result.current.fetchStatus).toBe("idle");
    expect(asked.map((r) => new URL(r.url).pathname)).toEqual(["/v1/work-sessions/closing"]);
  });

  it("a 404 of a session that was not closing stays an error", async () => {
    respond = () => Response.json({ detail: "no such session" }, { status: 404 });
    const { cache, wrapper } = setup();
    cache.setQueryData(workSessionKeys.one("s"), { slug: "s", close_state: "error" });
    const { result } = renderHook(() => useSessionDetail("s", cache), { wrapper });
    await waitFor(() => expect(result.current.error?.message).toBe("no such session"));
  });

  it("a session without a tracker reads as an empty result", async () => {
    respond = () => new Response(null, { status: 404 });
    const { wrapper } = setup();
    const { result } = renderHook(() => useSessionTracker("s", true), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(result.current.data).toBeNull();
  });
});
