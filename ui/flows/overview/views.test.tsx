import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { flowStoreFor } from "../flowStore";
import type { FlowDoc } from "../graph/flowDoc";
import { initialFlowState, loadFlow } from "../graph/flowState";
import { CostPanel } from "./CostPanel";
import { FlowOverview } from "./FlowOverview";
import { TaskBriefSheet, type BriefPlan } from "./TaskBriefSheet";

afterEach(() => cleanup());

const inner: FlowDoc = {
  title: "inner",
  nodes: [{ id: "deep", type: "module", x: 0, y: 0, label: "Deep", subflow: { title: "Deepest", nodes: [{ id: "z", type: "action", x: 0, y: 0, label: "Z" }], edges: [] } }],
  edges: [],
};
const flow: FlowDoc = {
  title: "Drift check",
  nodes: [
    { id: "task", type: "task", x: 0, y: 0, label: "Task", sub: "describe it", brief: "" },
    { id: "plan", type: "action", x: 0, y: 0, label: "Plan", cap: "think", models: ["opus"] },
    { id: "mod", type: "module", x: 0, y: 0, label: "Audit", subflow: { title: "Audit flow", nodes: inner.nodes, edges: [] } },
    { id: "out", type: "output", x: 0, y: 0, label: "Result", sub: "not run yet" },
  ],
  edges: [["task", "plan"]],
};

describe("FlowOverview", () => {
  it("opens a module into its sub-flow, deeper by keyboard, and goes back up with Escape or the breadcrumb", () => {
    const { rerender } = render(<FlowOverview flow={flow} catalog={[]} agents={[]} live={null} drill />);
    expect(screen.getByRole("img", { name: "Overview of Drift check" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Open Audit flow" }));
    expect(screen.getByRole("img", { name: "Overview of Audit flow" })).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("button", { name: "Open Deepest" }), { key: "Enter" });
    const crumbs = screen.getByRole("navigation", { name: "Sub-flow levels" });
    expect(crumbs).toHaveTextContent("Drift check › Audit flow › DeepestDepth 2 · open a block to go deeper · Esc to go up");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.getByRole("img", { name: "Overview of Audit flow" })).toBeInTheDocument();
    fireEvent.click(within(screen.getByRole("navigation", { name: "Sub-flow levels" })).getByRole("button", { name: "Drift check" }));
    expect(screen.queryByRole("navigation", { name: "Sub-flow levels" })).toBeNull();

    // A new flow shown resets the stack.
    fireEvent.click(screen.getByRole("button", { name: "Open Audit flow" }));
    rerender(<FlowOverview flow={{ ...flow, title: "Other" }} catalog={[]} agents={[]} live={null} drill />);
    expect(screen.getByRole("img", { name: "Overview of Other" })).toBeInTheDocument();
  });

  it("shows live states at the top level only, and never opens modules when drilling is off", () => {
    const { container } = render(<FlowOverview flow={flow} catalog={[]} agents={[]} live={new Map([["plan", "active"]])} outcome="failed" drill={false} />);
    expect(container.querySelector(".ov-item--active")).not.toBeNull();
    expect(container.querySelector(".ov-model--active")).not.toBeNull();
    expect(container.querySelector(".ov-terminal--failed")).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Open Audit flow" })).toBeNull();
  });
});

describe("CostPanel", () => {
  it("asks for a model when the flow uses none", () => {
    render(<CostPanel nodes={[{ id: "a", type: "action", x: 0, y: 0 }]} catalog={[]} />);
    expect(screen.getByText("pick a model on the Execute step to estimate cost")).toBeInTheDocument();
  });
});

describe("TaskBriefSheet", () => {
  let seq = 0;
  function open(plan: (brief: string) => Promise<BriefPlan>) {
    const store = flowStoreFor(`ws_brief_${++seq}`);
    store.set(loadFlow(initialFlowState(), flow, "flow_1"));
    const onClose = vi.fn();
    const onStart = vi.fn();
    render(<TaskBriefSheet store={store} onClose={onClose} onStart={onStart} plan={plan} />);
    return { store, onClose, onStart };
  }
  const task = (store: ReturnType<typeof flowStoreFor>) => store.get().flow.nodes.find((n) => n.type === "task") as { brief?: string; attach?: { v: string }[] };

  it("decomposes the brief into routed steps the operator can tune, then runs it", async () => {
    const plan = vi.fn(async () => ({
      task_type: "B5",
      task_type_label: "code review",
      altitude: "ground",
      classified_by: "llm",
      steps: [
        { idx: 0, action: "read_diff", action_type: "B5", model_id: null },
        { idx: 1, action: "write_review", action_type: "E6", model_id: null },
      ],
    }));
    const { store, onStart, onClose } = open(plan);
    const sheet = screen.getByRole("dialog", { name: "Task brief" });
    expect(within(sheet).getByRole("button", { name: /Decompose with Halcyr/ })).toBeDisabled();
    fireEvent.change(within(sheet).getByRole("textbox", { name: /The task/ }), { target: { value: "review the drift" } });
    expect(task(store).brief).toBe("review the drift");
    expect(within(sheet).getByText("3 words · ~4 tokens · empty brief")).toBeInTheDocument();
    fireEvent.click(within(sheet).getByRole("button", { name: "+ repo" }));
    expect(task(store).attach?.map((c) => c.v)).toEqual(["repo: extract/router.go"]);

    fireEvent.click(within(sheet).getByRole("button", { name: /Decompose with Halcyr/ }));
    expect(within(sheet).getByText("Planning…")).toBeInTheDocument();
    expect(await within(sheet).findByText(/Halcyr split it into 2 steps · B5 code review · ground · classified by LLM/)).toBeInTheDocument();
    expect(plan).toHaveBeenCalledWith("review the drift");
    const first = within(sheet).getByRole("button", { name: /^1Read diff/ });
    expect(first).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(within(sheet).getByRole("button", { name: "model: pick a model" }));
    fireEvent.click(within(sheet).getByRole("button", { name: /^2Write review/ }));
    expect(first).toHaveAttribute("aria-expanded", "false");

    fireEvent.click(within(sheet).getByRole("button", { name: "Run this brief" }));
    expect(onStart).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalled();
  });

  it("says the planner is unavailable and keeps the brief; Escape closes", async () => {
    const { onClose } = open(async () => {
      throw new Error("plan failed (503)");
    });
    fireEvent.change(screen.getByRole("textbox", { name: /The task/ }), { target: { value: "go" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Decompose with Halcyr/ })));
    expect(await screen.findByRole("alert")).toHaveTextContent("Planner unavailable — plan failed (503). Retry, or build steps by hand.");
    expect(screen.getByRole("textbox", { name: /The task/ })).toHaveValue("go");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
  });
});
