import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router";
import AgentConsoleScreen from "./AgentConsoleScreen";
import { signedInService } from "./testing/signedInService";

type Routes = Record<string, () => Response>;
let routes: Routes;
signedInService((req) => {
  const answer = routes[new URL(req.url).pathname];
  return answer ? answer() : new Response("{}", { status: 404 });
});
afterEach(() => cleanup());

const step = (idx: number, status: string | null) => ({
  idx,
  action: `act${idx}`,
  action_label: `Stage ${idx}`,
  routed_to: idx === 1 ? "qa-backend" : "",
  model_id: null,
  status,
  latency_ms: null,
  tokens: null,
});

function sse(events: Array<[number, string, object]>): () => Response {
  return () => new Response(events.map(([id, type, data]) => `id: ${id}\nevent: ${type}\ndata: ${JSON.stringify(data)}\n\n`).join(""), { status: 200 });
}

function openConsole() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={["/runs/run-12345678-x"]}>
        <Routes>
          <Route path="/runs/:runId" element={<AgentConsoleScreen />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

describe("AgentConsoleScreen", () => {
  it("follows the current stage, stops following on another pick and returns with follow live", async () => {
    routes = {
      "/v1/runs/run-12345678-x": () =>
        Response.json({ run_id: "run-12345678-x", status: "running", current_node: "act2", flow_id: null, route_template_id: null, composite_score: null, approvals: [] }),
      "/v1/runs/run-12345678-x/trace": () => Response.json({ run_id: "run-12345678-x", steps: [step(0, "completed"), step(1, "completed"), step(2, "running"), step(3, null), step(4, null)] }),
      "/v1/runs/run-12345678-x/artifacts": () => Response.json({ run_id: "run-12345678-x", artifacts: [], produced: 0, expected: 5 }),
      "/v1/runs/run-12345678-x/events": () => new Response(new ReadableStream(), { status: 200 }),
    };
    openConsole();
    expect(await screen.findByText("Run run-1234")).toBeInTheDocument();
    const pill = (name: string) => screen.getByRole("button", { name });
    await waitFor(() => expect(pill("Stage 2")).toHaveAttribute("aria-current", "step"));
    expect(screen.getByText("stage starting — awaiting first activity…")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "↡ follow live" })).toBeNull();
    fireEvent.click(pill("Stage 0"));
    expect(pill("Stage 0")).toHaveAttribute("aria-current", "step");
    expect(screen.getByText("no activity recorded for this stage.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "↡ follow live" }));
    expect(pill("Stage 2")).toHaveAttribute("aria-current", "step");
    expect(screen.getByRole("button", { name: /Artifacts/ })).toHaveTextContent("0/5");
  });

  it("reads the record again once when the stream ends cleanly while the run looks unfinished", async () => {
    let reads = 0;
    routes = {
      "/v1/runs/run-12345678-x": () => {
        reads += 1;
        const status = reads === 1 ? "running" : "completed";
        return Response.json({ run_id: "run-12345678-x", status, current_node: null, flow_id: "f1", route_template_id: null, composite_score: null, approvals: [] });
      },
      "/v1/flows/f1": () => Response.json({ flow_id: "f1", title: "Design pass", graph: { nodes: [], edges: [] }, updated_at: "2026-12-15T00:00:00Z" }),
      "/v1/runs/run-12345678-x/trace": () => Response.json({ run_id: "run-12345678-x", steps: [] }),
      "/v1/runs/run-12345678-x/artifacts": () => Response.json({ run_id: "run-12345678-x", artifacts: [], produced: 0, expected: 0 }),
      "/v1/runs/run-12345678-x/events": sse([]),
    };
    openConsole();
    expect(await screen.findByText("Design pass")).toBeInTheDocument();
    await waitFor(() => expect(document.querySelector(".status-pill")).toHaveTextContent("done"));
    expect(screen.queryByRole("button", { name: "cancel" })).toBeNull();
    expect(screen.getByRole("link", { name: "Flow" })).toHaveAttribute("href", "/flow?flow=f1");
    expect(reads).toBe(2);
    expect(document.querySelector("[data-conn]")).toHaveAttribute("data-conn", "closed");
  });

  it("shows streamed stages, lifecycle lines and the approvals the record lists", async () => {
    routes = {
      "/v1/runs/run-12345678-x": () =>
        Response.json({
          run_id: "run-12345678-x",
          status: "paused_for_approval",
          current_node: "act1",
          flow_id: null,
          route_template_id: null,
          composite_score: null,
          approvals: [{ node_id: "gate-1", risk_class: "delete", options: ["approve", "reject"] }],
        }),
      "/v1/runs/run-12345678-x/trace": () => Response.json({ run_id: "run-12345678-x", steps: [step(0, "completed"), step(1, "blocked")] }),
      "/v1/runs/run-12345678-x/artifacts": () => Response.json({ run_id: "run-12345678-x", artifacts: [], produced: 0, expected: 2 }),
      "/v1/runs/run-12345678-x/events": sse([
        [1, "step.started", { step_id: "step-1", action: "act1", action_label: "Stage 1" }],
        [2, "tool.use", { step_id: "step-1", tool_id: "t1", name: "Bash", input: { command: "make test" } }],
        [3, "tool.result", { tool_id: "t1", output: "ok" }],
        [4, "step.blocked", { step_id: "step-1", reason: "needs sign-off" }],
        [5, "run.paused_for_approval", { node_id: "gate-1", risk_class: "delete" }],
      ]),
    };
    openConsole();
    expect(await screen.findByText("Approval required — gate-1 (delete).")).toBeInTheDocument();
    const stage = document.querySelector(".stage")!;
    expect(stage).toHaveTextContent("stage Stage 1 · QA Backend");
    expect(stage).toHaveTextContent("paused — needs you");
    expect(stage).toHaveTextContent("— needs sign-off");
    expect(stage).toHaveTextContent("Bash(make test)");
    expect(screen.getByText("This step performs a destructive operation.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "approve" })).toBeEnabled();
  });
});
