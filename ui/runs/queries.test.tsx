import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { runKeys } from "./keys";
import { useCreateRun, useDeleteRun, useRunList } from "./queries";
import { signedInService } from "./testing/signedInService";

let respond: (req: Request) => Response;
const asked = signedInService((req) => respond(req));
let cache: QueryClient;

beforeEach(() => {
  cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});
afterEach(() => {
  cleanup();
  cache.clear();
});

const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={cache}>{children}</QueryClientProvider>;
const summary = (id: string, status: string) => ({ id, status, flow_title: id, step_done: 0, step_total: 3 });

describe("run list", () => {
  it("asks with the filter, pages by cursor and polls only once a run is running", async () => {
    let statuses = ["completed"];
    respond = (req) => {
      const after = new URL(req.url).searchParams.get("after");
      if (after === "c2") return Response.json({ runs: [summary("old", "failed")], next_cursor: "" });
      return Response.json({ runs: statuses.map((s, i) => summary(`r${i}`, s)), next_cursor: "c2" });
    };
    const { result } = renderHook(() => useRunList({ flowId: "f 1", project: "core" }, { pollMs: 40 }), { wrapper });
    await waitFor(() => expect(result.current.runs).toHaveLength(1));
    const first = new URL(asked[0]!.url);
    expect(first.pathname).toBe("/v1/runs");
    expect(Object.fromEntries(first.searchParams)).toEqual({ flow_id: "f 1", project: "core", limit: "50" });
    await new Promise((r) => setTimeout(r, 200));
    expect(asked).toHaveLength(1);

    statuses = ["running"];
    await act(() => result.current.refetch());
    const after = asked.length;
    await waitFor(() => expect(asked.length).toBeGreaterThan(after + 1));

    await act(() => result.current.fetchNextPage());
    await waitFor(() => expect(result.current.runs.map((r) => r.id)).toEqual(["r0", "old"]));
    expect(asked.some((r) => new URL(r.url).searchParams.get("after") === "c2")).toBe(true);
  });

  it("fails with the list's own message", async () => {
    respond = () => new Response("x", { status: 502 });
    const { result } = renderHook(() => useRunList(), { wrapper });
    await waitFor(() => expect(result.current.error?.message).toBe("runs list failed: 502"));
  });
});

describe("run mutations", () => {
  it("sends a fresh Idempotency-Key per attempt and seeds the new run's record", async () => {
    respond = () => Response.json({ run_id: "new-run", status: "pending" }, { status: 201 });
    cache.setQueryData(runKeys.list({ flowId: "f1" }), { pages: [], pageParams: [] });
    const { result } = renderHook(() => useCreateRun(), { wrapper });
    await act(() => result.current.mutateAsync({ task: "go" }));
    await act(() => result.current.mutateAsync({ task: "go" }));
    const keys = asked.map((r) => r.headers.get("Idempotency-Key"));
    expect(keys[0]).toBeTruthy();
    expect(keys[0]).not.toBe(keys[1]);
    expect(cache.getQueryData(runKeys.detail("new-run"))).toEqual({
      run_id: "new-run",
      status: "pending",
      current_node: null,
      flow_id: null,
      route_template_id: null,
      composite_score: null,
      approvals: [],
    });
    // A list read before the run was created is read again when next shown.
    expect(cache.getQueryState(runKeys.list({ flowId: "f1" }))?.isInvalidated).toBe(true);
  });

  it.each([
    [204, undefined],
    [404, undefined],
    [500, "delete run failed: 500"],
  ])("a delete answered %i settles as %s and refreshes every run key", async (status, failure) => {
    respond = () => new Response(null, { status });
    cache.setQueryData(runKeys.list({}), { pages: [], pageParams: [] });
    const { result } = renderHook(() => useDeleteRun(), { wrapper });
    const outcome = await act(() => result.current.mutateAsync("r/1").then(() => undefined, (e: Error) => e.message));
    expect(outcome).toBe(failure);
    expect(asked[0]!.method).toBe("DELETE");
    expect(new URL(asked[0]!.url).pathname).toBe("/v1/runs/r%2F1");
    expect(cache.getQueryState(runKeys.list({}))?.isInvalidated).toBe(true);
  });
});
