import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { signedInService } from "../testing/signedInService";
import RunDetailScreen from "./RunDetailScreen";

let routes: Record<string, () => Response>;
signedInService((req) => {
  const answer = routes[new URL(req.url).pathname];
  return answer ? answer() : new Response("{}", { status: 404 });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const RUN = "run-abcdef12-9";
const record = (over: Record<string, unknown> = {}) => ({ run_id: RUN, status: "running", current_node: null, flow_id: null, route_template_id: null, composite_score: null, approvals: [], ...over });
const step = (i: number, status: string | null, latency_ms: number | null = null) => ({
  idx: i,
  action: `act${i}`,
  action_label: `Stage ${i}`,
  routed_to: "qa-backend",
  model_id: null,
  status,
  latency_ms,
  tokens: null,
});

function serve(run: object, steps: object[]) {
  routes = {
    [`/v1/runs/${RUN}`]: () => Response.json(run),
    [`/v1/runs/${RUN}/trace`]: () => Response.json({ run_id: RUN, steps }),
    [`/v1/runs/${RUN}/events`]: () => new Response(new ReadableStream(), { status: 200 }),
  };
}

function open() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[`/runs/${RUN}/timeline`]}>
        <Routes>
          <Route path="/runs/:runId/timeline" element={<RunDetailScreen />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

describe("the run timeline", () => {
  it("shows a live run's steps, counters, phase and live step", async () => {
    serve(record({ current_node: "act1" }), [step(0, "completed", 1200), step(1, "running"), step(2, "blocked")]);
    open();
    expect(await screen.findByRole("heading", { name: "Run run-abcd" })).toBeInTheDocument();
    expect(await screen.findByText(/The overview shows every step at a glance — live at act1\./)).toBeInTheDocument();
    const counts = screen.getByText("queued").closest("dl")!;
    expect(counts).toHaveTextContent("done1running1queued1");
    expect(screen.getByText("1 phase · 3 steps")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /all stages, in dispatch order/ })).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByText("1 of 3 steps complete · paused at the live phase. Click any cell to inspect its step.")).toBeInTheDocument();
    expect(screen.getByTitle("elapsed = Σ step latency (real, not a live timer)")).toHaveTextContent("1.2s");
    expect(screen.getByRole("button", { name: "cancel run" })).toBeEnabled();
    expect(screen.getByRole("link", { name: "‹ Console" })).toHaveAttribute("href", `/runs/${RUN}`);
  });

  it("a press on a cell opens the phase, highlights the row for a second and replays", async () => {
    serve(record({ status: "completed" }), [step(0, "completed", 1200), step(1, "completed", 800), step(2, "completed", 2000)]);
    open();
    const cell = await screen.findByRole("button", { name: "Stage 2 — done" });
    fireEvent.click(screen.getByRole("button", { name: /all stages, in dispatch order/ }));
    expect(screen.queryByRole("list")).toBeNull();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    fireEvent.click(cell);
    expect(cell).toHaveAttribute("aria-pressed", "true");
    const row = within(screen.getByRole("list")).getByText("Stage 2").closest("li")!;
    expect(row).toHaveAttribute("aria-current", "true");
    expect(screen.getByRole("button", { name: "Replaying…" })).toBeDisabled();
    act(() => vi.advanceTimersByTime(1000));
    expect(row).not.toHaveAttribute("aria-current");
    act(() => vi.advanceTimersByTime(2300));
    expect(screen.getByRole("button", { name: "Replay" })).toBeEnabled();
    expect(screen.getByTitle("elapsed = Σ step latency (real, not a live timer)")).toHaveTextContent("4.0s");
  });

  it.each([
    ["a final run without steps or error", record({ status: "cancelled" }), "run cancelled before any step ran", "No stages were dispatched. The run reached a terminal state without executing any step."],
    ["a final run without steps, with its error", record({ status: "failed", error: "boom" }), "run failed before any step ran", "boom"],
    ["a run awaiting its first step", record(), "run dispatched · awaiting first step", "No steps have been recorded yet. Stages appear here as the orchestrator dispatches them."],
  ])("%s says so", async (_name, run, heading, text) => {
    serve(run, []);
    open();
    expect(await screen.findByRole("heading", { name: heading })).toBeInTheDocument();
    expect(screen.getAllByText(text).length).toBeGreaterThan(0);
    expect(screen.getByText(/dispatched\. Awaiting the first step\./)).toBeInTheDocument();
  });

  it("shows a failed run's error in its own box and a failed load with retry", async () => {
    serve(record({ status: "failed", error: "Step act1 timed out" }), [step(0, "completed", 100), step(1, "failed", 300)]);
    open();
    expect(await screen.findByText("run failed")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Step act1 timed out");
    expect(screen.queryByRole("button", { name: "cancel run" })).toBeNull();
    cleanup();
    routes = { [`/v1/runs/${RUN}`]: () => Response.json({ type: "about:blank", title: "Not found", status: 404 }, { status: 404, headers: { "Content-Type": "application/problem+json" } }) };
    open();
    expect(await screen.findByRole("button", { name: "retry" })).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "← back to home" })).toHaveAttribute("href", "/");
  });
});
