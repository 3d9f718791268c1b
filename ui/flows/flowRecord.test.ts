import { afterEach, describe, expect, it, vi } from "vitest";
import { ProblemError } from "../core/problem";
import { fetchFlow } from "./flowRecord";

afterEach(() => vi.unstubAllGlobals());

function answer(status: number, body: unknown) {
  const fetch = vi.fn(async (_req: Request) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } }));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

describe("reading a flow", () => {
  it("asks for the flow with its id as one encoded segment", async () => {
    const fetch = answer(200, { flow_id: "a/b", title: "Design pass", graph: { nodes: [], edges: [] }, updated_at: "2026-12-15T00:00:00Z" });
    await expect(fetchFlow("a/b")).resolves.toMatchObject({ title: "Design pass" });
    expect(new URL(fetch.mock.calls[0]![0].url).pathname).toBe("/v1/flows/a%2Fb");
  });

  it("fails with the service's problem", async () => {
    answer(404, { type: "about:blank", title: "No such flow", status: 404 });
    const error = await fetchFlow("x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ProblemError);
    expect((error as ProblemError).httpStatus).toBe(404);
  });
});
