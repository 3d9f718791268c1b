import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { signedInService } from "../../runs/testing/signedInService";
import { briefHandoff } from "../../runs/launcher/briefHandoff";
import type { TaskPlan } from "../../runs/launcher/intakeApi";
import { flowStoreFor } from "../flowStore";
import { initialFlowState } from "../graph/flowState";
import FlowScreen from "./FlowScreen";
import { PLANNING_MIN_MS } from "./useArrival";

type Answer = (req: Request) => Response | Promise<Response>;
let routes: Record<string, Answer>;
const asked = signedInService((req) => {
  const answer = routes[`${req.method} ${new URL(req.url).pathname}`];
  return answer ? answer(req) : Response.json({ title: "Not Found", status: 404 }, { status: 404 });
});

const plan: TaskPlan = { ok: true, task_type: "B5", task_type_label: "code review", steps: [{ idx: 1, action: "read_diff", action_type: "A1", model_id: "m1" }, { idx: 2, action: "verdict", action_type: "B2", model_id: "m2" }] };
const item = { ref: "r1", kind: "code", title: "src/a.ts", locator: "src/a.ts", content: "x", tokens: 1, score: { raw: 1, normalized: 1 }, produced_by: "code" };

beforeEach(() => {
  flowStoreFor("ws1").set(initialFlowState());
  localStorage.clear();
  localStorage.setItem("halcyr_flows_migrated_v1", "1");
  routes = {
    "GET /v1/flows": () => Response.json({ flows: [] }),
    "GET /v1/runs": () => Response.json({ runs: [], next_cursor: "" }),
    "GET /v1/models": () => Response.json({ models: [] }),
    "GET /v1/providers/accounts": () => Response.json({ providers: [] }),
    "POST /v1/gather": () => Response.json({ ok: true, items: [item] }),
    "POST /v1/plan": () => Response.json(plan),
    "POST /v1/runs": () => Response.json({ run_id: "run_1", status: "pending" }, { status: 201 }),
  };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Where() {
  const l = useLocation();
  return <span data-testid="where">{l.pathname + l.search}</span>;
}

function open(url: string) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[url]}>
        <Routes>
          <Route path="/flow" element={<FlowScreen />} />
          <Route path="/runs/:id" element={<p>console</p>} />
        </Routes>
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const calls = (method: string, path: string) => asked.filter((r) => r.method === method && new URL(r.url).pathname === path);

async function runBody(): Promise<Record<string, unknown>> {
  fireEvent.click(await screen.findByRole("button", { name: "Run" }));
  await waitFor(() => expect(calls("POST", "/v1/runs")).toHaveLength(1));
  return (await calls("POST", "/v1/runs")[0].json()) as Record<string, unknown>;
}

describe("FlowScreen arrival", () => {
  it("with skip_planning shows the default flow with the brief and asks nothing", async () => {
    open("/flow?task=fix%20the%20login&skip_planning=1&project=core");
    expect(await screen.findByRole("heading", { name: "fix the login" })).toBeInTheDocument();
    expect(screen.getByText("in core")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/flow"));
    expect(calls("POST", "/v1/gather")).toHaveLength(0);
    expect(calls("POST", "/v1/plan")).toHaveLength(0);
    const body = await runBody();
    expect(body).toMatchObject({ task: "fix the login", flow_title: "fix the login", project: "core" });
    expect(await screen.findByText("console")).toBeInTheDocument();
    expect(screen.getByTestId("where").textContent).toBe("/runs/run_1");
  });

  it("with gather=0 plans without gathering and runs without context", async () => {
    open("/flow?task=review%20the%20diff&gather=0");
    expect(await screen.findByText("Read diff")).toBeInTheDocument();
    expect(calls("POST", "/v1/gather")).toHaveLength(0);
    expect(calls("POST", "/v1/plan")).toHaveLength(1);
    const body = await runBody();
    expect(body).not.toHaveProperty("context_bundle");
    expect((body.stages as { node_id: string }[]).map((s) => s.node_id)).toEqual(["s1", "s2"]);
  });

  it("takes what the launcher stored for the same brief and sends it with the run", async () => {
    briefHandoff.plan.store("ws1", "ship it", plan);
    briefHandoff.items.store("ws1", "ship it", [item]);
    open("/flow?task=ship%20it");
    expect(await screen.findByText("Verdict")).toBeInTheDocument();
    expect(calls("POST", "/v1/plan")).toHaveLength(0);
    expect(calls("POST", "/v1/gather")).toHaveLength(0);
    const body = await runBody();
    expect(body.context_bundle).toEqual({ items: [{ ref: "r1", title: "src/a.ts", locator: "src/a.ts", content: "x" }] });
  });

  it("plans again for another brief and keeps the default flow when the plan is not ok, planning for the full time", async () => {
    briefHandoff.plan.store("ws1", "another brief", plan);
    routes["POST /v1/plan"] = () => Response.json({ ok: false });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    open("/flow?task=this%20brief");
    const planningScene = () => screen.queryByRole("status", { name: "WORKING" });
    await waitFor(() => expect(planningScene()).toBeInTheDocument());
    await waitFor(() => expect(calls("POST", "/v1/plan")).toHaveLength(1));
    await act(async () => void (await vi.advanceTimersByTimeAsync(PLANNING_MIN_MS - 400)));
    expect(planningScene()).toBeInTheDocument();
    await act(async () => void (await vi.advanceTimersByTimeAsync(600)));
    expect(planningScene()).not.toBeInTheDocument();
    expect(screen.getByText("Execute")).toBeInTheDocument();
    expect(briefHandoff.plan.take("ws1", "another brief")).toBe(plan);
  });

  it("shows the problem's title when the run cannot start", async () => {
    routes["POST /v1/runs"] = () => Response.json({ type: "about:blank", title: "Too many runs", status: 429 }, { status: 429, headers: { "Content-Type": "application/problem+json" } });
    open("/flow?task=x&skip_planning=1");
    fireEvent.click(await screen.findByRole("button", { name: "Run" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Too many runs");
  });
});

describe("FlowScreen library", () => {
  const flows = [
    { flow_id: "f_old", title: "Old review", graph: { nodes: [{ id: "task", type: "task", x: 0, y: 0 }], edges: [] }, updated_at: "2026-01-01" },
    { flow_id: "f_new", title: "New review", graph: { nodes: [{ id: "task", type: "task", x: 0, y: 0 }, { id: "a", type: "action", x: 0, y: 0, label: "Check" }], edges: [["task", "a"]] }, updated_at: "2026-02-01" },
  ];

  it("opens the latest flow, and loads another with the brief on show", async () => {
    routes["GET /v1/flows"] = () => Response.json({ flows });
    open("/flow");
    expect(await screen.findByRole("heading", { name: "New review" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Saved flows ▾" }));
    const search = screen.getByRole("searchbox", { name: "Search saved flows" });
    expect(search).toHaveAttribute("placeholder", "Search 2 saved flows…");
    fireEvent.change(search, { target: { value: "old" } });
    expect(screen.getByText("1/2")).toBeInTheDocument();
    fireEvent.keyDown(search, { key: "Enter" });
    expect(await screen.findByRole("heading", { name: "Old review" })).toBeInTheDocument();
  });

  it("offers templates on an empty library and applies one", async () => {
    open("/flow");
    fireEvent.click(await screen.findByRole("button", { name: /Ревью merge request/ }));
    expect(await screen.findByRole("heading", { name: "Ревью merge request" })).toBeInTheDocument();
    const sheet = screen.getByRole("dialog", { name: "Task brief" });
    expect(sheet).toBeInTheDocument();
    fireEvent.change(within(sheet).getByRole("textbox", { name: /The task/ }), { target: { value: "!42" } });
    fireEvent.click(screen.getByRole("button", { name: "Run this brief" }));
    await waitFor(() => expect(calls("POST", "/v1/runs")).toHaveLength(1));
    expect(await calls("POST", "/v1/runs")[0].json()).toMatchObject({ task: "!42", stages: [{ node_id: "run" }] });
  });

  it("remembers closing the templates and brings them back", async () => {
    open("/flow");
    fireEvent.click(await screen.findByRole("button", { name: "Close templates" }));
    expect(localStorage.getItem("halcyr_flow_templates_dismissed_v1")).toBe("1");
    fireEvent.click(screen.getByRole("button", { name: "Templates ▸" }));
    expect(await screen.findByRole("dialog", { name: "Start from a template" })).toBeInTheDocument();
    expect(localStorage.getItem("halcyr_flow_templates_dismissed_v1")).toBeNull();
  });
});

describe("FlowScreen missing flow", () => {
  it("says so in place when the named flow is gone", async () => {
    open("/flow?flow=flow_gone&task=x");
    expect(await screen.findByRole("alert")).toHaveTextContent("This flow could not be opened — it may have been deleted.");
  });
});
