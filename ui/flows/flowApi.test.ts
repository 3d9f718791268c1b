import { afterEach, describe, expect, it, vi } from "vitest";
import { ProblemError } from "../core/problem";
import { deleteFlow, listFlows, saveFlow } from "./flowApi";
import { defaultFlow } from "./graph/flowDoc";

afterEach(() => vi.unstubAllGlobals());

type Reply = [number, unknown?];

/** Answers each request from the table by "METHOD /path"; unknown requests fail the test. */
function service(table: Record<string, Reply | Reply[]>) {
  const seen: { method: string; path: string; body: unknown }[] = [];
  const fetch = vi.fn(async (req: Request) => {
    const url = new URL(req.url);
    const key = `${req.method} ${url.pathname}${url.search}`;
    seen.push({ method: req.method, path: `${url.pathname}${url.search}`, body: req.method === "GET" || req.method === "DELETE" ? undefined : await req.json() });
    const entry = table[key];
    if (!entry) throw new Error(`unexpected ${key}`);
    const [status, body] = (Array.isArray(entry[0]) ? (entry as Reply[]).shift()! : entry) as Reply;
    const type = status >= 400 ? "application/problem+json" : "application/json";
    return new Response(body === undefined ? null : JSON.stringify(body), { status, headers: { "Content-Type": type } });
  });
  vi.stubGlobal("fetch", fetch);
  return seen;
}

const record = (flow_id: string) => ({ flow_id, title: "New flow", graph: { nodes: [], edges: [] }, updated_at: "2026-12-15T00:00:00Z" });
const problem = (status: number) => ({ type: "about:blank", title: "Failed", status, detail: "no" });

describe("saving a flow", () => {
  it.each([
    ["creates a flow without an id", null, null, { "POST /v1/flows": [201, record("flow_new")] }, "flow_new", ["POST /v1/flows"]],
    ["updates a flow by its encoded id", "a/b c", null, { "PUT /v1/flows/a%2Fb%20c": [200, record("a/b c")] }, "a/b c", ["PUT /v1/flows/a%2Fb%20c"]],
    [
      "creates anew a flow deleted elsewhere",
      "gone",
      null,
      { "PUT /v1/flows/gone": [404, problem(404)], "POST /v1/flows": [201, record("flow_again")] },
      "flow_again",
      ["PUT /v1/flows/gone", "POST /v1/flows"],
    ],
    [
      "attaches to the epic, and a failed attach still counts as saved",
      null,
      "EP 1/2",
      { "POST /v1/flows": [201, record("f")], "POST /v1/epics/EP%201%2F2/flows": [503, problem(503)] },
      "f",
      ["POST /v1/flows", "POST /v1/epics/EP%201%2F2/flows"],
    ],
  ] as const)("%s", async (_why, flowId, epic, table, savedId, calls) => {
    const seen = service(table as unknown as Record<string, Reply>);
    const saved = await saveFlow(flowId, defaultFlow(), epic);
    expect(saved.flow_id).toBe(savedId);
    expect(seen.map((s) => `${s.method} ${s.path}`)).toEqual(calls);
  });

  it("sends the graph as it is and version 1, private, on creation", async () => {
    const seen = service({ "POST /v1/flows": [201, record("f")] });
    const doc = defaultFlow();
    await saveFlow(null, doc, null);
    expect(seen[0].body).toEqual({ title: "New flow", graph: { nodes: doc.nodes, edges: doc.edges }, schema_version: 1, visibility: "private" });
  });

  it.each([
    ["a refused update", "f", { "PUT /v1/flows/f": [422, problem(422)] }, 422],
    ["a failed re-creation", "f", { "PUT /v1/flows/f": [404, problem(404)], "POST /v1/flows": [500, problem(500)] }, 500],
  ] as const)("raises %s as a problem", async (_why, flowId, table, status) => {
    service(table as unknown as Record<string, Reply>);
    const error = await saveFlow(flowId, defaultFlow(), null).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ProblemError);
    expect((error as ProblemError).httpStatus).toBe(status);
  });
});

describe("listing and deleting", () => {
  it("lists all flows or an epic's with the epic encoded", async () => {
    const seen = service({ "GET /v1/flows": [200, { flows: [record("a")] }], "GET /v1/flows?epic=EP%20%26%201": [200, { flows: [] }] });
    expect((await listFlows(null)).map((f) => f.flow_id)).toEqual(["a"]);
    expect(await listFlows("EP & 1")).toEqual([]);
    expect(seen.map((s) => s.path)).toEqual(["/v1/flows", "/v1/flows?epic=EP%20%26%201"]);
  });

  it("counts an empty success as deleted and raises a failure", async () => {
    service({ "DELETE /v1/flows/x": [[204], [404, problem(404)]] });
    await expect(deleteFlow("x")).resolves.toBeUndefined();
    await expect(deleteFlow("x")).rejects.toBeInstanceOf(ProblemError);
  });
});
