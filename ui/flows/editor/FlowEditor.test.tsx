import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flowStoreFor, type FlowStore } from "../flowStore";
import type { CatalogEntry } from "../graph/catalog";
import type { FlowDoc } from "../graph/flowDoc";
import { drillInto, initialFlowState, loadFlow, select, setLabel } from "../graph/flowState";
import { FlowEditor } from "./FlowEditor";
import { FlowSaveControl } from "./FlowSaveControl";

const model = (id: string, ep: string): CatalogEntry => ({ id, code: id.toUpperCase(), name: id, role: "", icon: "neuron", c: "#123456", kind: "model", ep, ctx: "—", use: 0, on: true });

const doc: FlowDoc = {
  title: "Drift check",
  nodes: [
    { id: "task", type: "task", x: 100, y: 100, label: "Task", sub: "describe it", brief: "" },
    { id: "a", type: "action", x: 400, y: 100, label: "Plan", agent: "qa-backend", models: ["opus", "gpt"] },
    { id: "b", type: "action", x: 800, y: 100, label: "Build", models: [] },
    { id: "m", type: "module", x: 800, y: 500, label: "Audit" },
    { id: "out", type: "output", x: 1200, y: 100, label: "Result" },
  ],
  edges: [
    ["task", "a"],
    ["a", "b"],
    ["b", "out"],
  ],
};

let seq = 0;
function setup(options: { flow?: FlowDoc; toolbar?: (store: FlowStore) => React.ReactNode } = {}) {
  const store = flowStoreFor(`ws_editor_${++seq}`);
  const base = initialFlowState();
  store.set(loadFlow({ ...base, catalog: [...base.catalog, model("opus", "anthropic"), model("gpt", "openai"), model("haiku", "anthropic")] }, options.flow ?? doc, "flow_1"));
  const onOpenBrief = vi.fn();
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  const view = render(
    <QueryClientProvider client={cache}>
      <FlowEditor store={store} onOpenBrief={onOpenBrief} toolbar={options.toolbar?.(store)} />
    </QueryClientProvider>,
  );
  return { store, onOpenBrief, view };
}

const node = (store: FlowStore, id: string) => store.get().flow.nodes.find((n) => n.id === id);
const card = (label: string) => screen.getByRole("group", { name: label });
const pointer = (el: Element, type: "pointerDown" | "pointerMove" | "pointerUp", x: number, y: number) =>
  fireEvent[type](el, { clientX: x, clientY: y, button: 0, pointerId: 1 });

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("the cards", () => {
  it("shows each step's chips and routes it through the pickers", () => {
    const { store } = setup();
    const plan = within(card("Plan"));
    expect(plan.getByRole("button", { name: "Model: OPUS. Change routing" })).toBeInTheDocument();
    expect(plan.getByRole("button", { name: "Model: GPT. Change routing" })).toBeInTheDocument();
    expect(plan.getByRole("button", { name: "Agent: QA Backend. Change agent" })).toBeInTheDocument();
    expect(within(card("Build")).getByRole("button", { name: "Add a model or source" })).toBeInTheDocument();

    // Picking from the second chip leaves only the picked model.
    fireEvent.click(plan.getByRole("button", { name: "Model: GPT. Change routing" }));
    const picker = screen.getByRole("dialog", { name: "Model · tool" });
    fireEvent.click(within(picker).getByRole("button", { name: /Claude/ }));
    fireEvent.click(within(picker).getByRole("radio", { name: /HAIKU/ }));
    expect(node(store, "a")).toMatchObject({ models: ["haiku"] });
    expect(screen.queryByRole("dialog", { name: "Model · tool" })).toBeNull();

    fireEvent.click(plan.getByRole("button", { name: "Add a review step" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Review by" })).getByRole("radio", { name: "Go Code Reviewer" }));
    expect(plan.getByRole("button", { name: "Review by Go Code Reviewer. Change reviewer" })).toHaveTextContent("review: Go");

    fireEvent.click(plan.getByRole("button", { name: "Iterations: 1. Click to cycle" }));
    expect(plan.getByRole("button", { name: "Iterations: 2. Click to cycle" })).toHaveTextContent("↻ ×2");
  });

  it("offers the model picker through an \"unknown\" chip when no model of a step is known", () => {
    const { store } = setup({ flow: { ...doc, nodes: doc.nodes.map((n) => (n.id === "b" ? { ...n, models: ["retired-model"] } : n)) } });
    const build = within(card("Build"));
    expect(build.queryByRole("button", { name: "Add a model or source" })).toBeNull();
    fireEvent.click(build.getByRole("button", { name: "Model: unknown. Change routing" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Model · tool" })).getByRole("button", { name: /OpenAI/ }));
    fireEvent.click(screen.getByRole("radio", { name: /GPT/ }));
    expect(node(store, "b")).toMatchObject({ models: ["gpt"] });
  });

  it("gives a blank title its default when the field is left", () => {
    const { store } = setup();
    const title = within(card("Build")).getByRole("textbox", { name: "Step title" });
    fireEvent.change(title, { target: { value: "" } });
    fireEvent.blur(title);
    expect(node(store, "b")?.label).toBe("Step");
  });

  it("opens the task brief and a module's sub-flow, and Escape goes back up unless a picker is open", () => {
    const { store, onOpenBrief } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Open the task brief" }));
    expect(onOpenBrief).toHaveBeenCalledWith("task");
    fireEvent.click(screen.getByRole("button", { name: "Open Audit sub-flow" }));
    expect(store.get().drillStack).toHaveLength(1);
    expect(screen.getByRole("navigation", { name: "Module levels" })).toHaveTextContent("Depth 1 · open a block to go deeper · Esc to go up");

    fireEvent.click(within(card("Execute")).getByRole("button", { name: /Change agent/ }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Run as agent" })).toBeNull();
    expect(store.get().drillStack).toHaveLength(1);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(store.get().drillStack).toHaveLength(0);
    expect(node(store, "m")).toMatchObject({ subflow: { nodes: expect.arrayContaining([expect.objectContaining({ id: "run" })]) } });
  });

  it("deletes the selected step with Delete, but not while a field is being typed in", () => {
    const { store } = setup();
    pointer(card("Build"), "pointerDown", 850, 130);
    pointer(card("Build"), "pointerUp", 850, 130);
    expect(store.get().selected).toBe("b");
    fireEvent.keyDown(within(card("Build")).getByRole("textbox", { name: "Step title" }), { key: "Backspace" });
    expect(node(store, "b")).toBeDefined();
    fireEvent.keyDown(document, { key: "Delete" });
    expect(node(store, "b")).toBeUndefined();
    expect(store.get().flow.edges).toEqual([["task", "a"]]);
    // The task is no step: Delete leaves it.
    act(() => store.update((s) => select(s, "task")));
    fireEvent.keyDown(document, { key: "Delete" });
    expect(node(store, "task")).toBeDefined();
  });
});

describe("gestures on the canvas", () => {
  it("drags a card by the pointer, keeping where it was taken; its connections and their dots follow", () => {
    const { store } = setup();
    const strokes = () => [...document.querySelectorAll(".flow-editor__edges path.flow-edge")].map((p) => p.getAttribute("d"));
    const dotPaths = () => [...document.querySelectorAll(".flow-editor__dots animateMotion")].map((m) => m.getAttribute("path"));
    const before = strokes();
    pointer(card("Build"), "pointerDown", 810, 110);
    const canvas = screen.getByTestId("flow-canvas");
    pointer(canvas, "pointerMove", 910, 160);
    const during = strokes();
    // Plan → Build and Build → Output move with the card; Task → Plan stays where it was.
    expect(during.filter((d, i) => d !== before[i])).toHaveLength(2);
    expect(during[0]).toBe(before[0]);
    // The dots travel on a layer of their own, along the same routes.
    expect(dotPaths()).toEqual(during);
    pointer(canvas, "pointerUp", 910, 160);
    expect(node(store, "b")).toMatchObject({ x: 900, y: 150 });
  });

  it("connects by dragging from a port onto another card; empty canvas and cycles add nothing", () => {
    const { store } = setup();
    const canvas = screen.getByTestId("flow-canvas");
    const port = (label: string) => within(card(label)).getByRole("button", { name: `Connect from ${label}` });

    pointer(port("Audit"), "pointerDown", 909, 500);
    pointer(canvas, "pointerMove", 2000, 1200);
    pointer(canvas, "pointerUp", 2000, 1200);
    expect(store.get().flow.edges).toHaveLength(3);

    pointer(port("Audit"), "pointerDown", 909, 500);
    pointer(canvas, "pointerMove", 1240, 130);
    expect(card("Result")).toHaveClass("node-card--target");
    pointer(canvas, "pointerUp", 1240, 130);
    expect(store.get().flow.edges).toContainEqual(["m", "out"]);

    pointer(port("Build"), "pointerDown", 909, 100);
    pointer(canvas, "pointerMove", 450, 150);
    pointer(canvas, "pointerUp", 450, 150);
    expect(store.get().flow.edges).not.toContainEqual(["b", "a"]);
  });

  it("connects from the keyboard: one card's connect button, then another's", () => {
    const { store } = setup();
    const port = (label: string) => within(card(label)).getByRole("button", { name: `Connect from ${label}` });
    fireEvent.click(port("Audit"), { detail: 0 });
    expect(screen.getByText(/^Connecting from Audit/)).toHaveAttribute("role", "status");
    fireEvent.click(port("Result"), { detail: 0 });
    expect(store.get().flow.edges).toContainEqual(["m", "out"]);
    expect(screen.queryByText(/^Connecting from/)).toBeNull();
  });

  it("removes a connection by its handle, and the next by its own once the list has shifted", () => {
    const { store } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Remove connection Plan → Build" }));
    expect(store.get().flow.edges).toEqual([
      ["task", "a"],
      ["b", "out"],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Remove connection Build → Result" }));
    expect(store.get().flow.edges).toEqual([["task", "a"]]);
    expect(document.querySelectorAll(".flow-editor__edges path.flow-edge, .flow-editor__dots circle")).toHaveLength(2);
  });

  it("redraws every connection for a new shape, and renames its handle with its card", () => {
    const { store } = setup();
    const strokes = () => [...document.querySelectorAll(".flow-editor__edges path.flow-edge")].map((p) => p.getAttribute("d"));
    const before = strokes();
    fireEvent.click(screen.getByRole("button", { name: "Smooth curve" }));
    expect(strokes().every((d, i) => d !== before[i])).toBe(true);
    act(() => store.update((s) => setLabel(s, "b", "Ship")));
    expect(screen.getByRole("button", { name: "Remove connection Plan → Ship" })).toBeInTheDocument();
  });
});

describe("the toolbar", () => {
  it("zooms by buttons and keeps the connection shape across launches", () => {
    setup();
    fireEvent.click(screen.getByRole("button", { name: "Zoom in" }));
    expect(screen.getByRole("group", { name: "Zoom" })).toHaveTextContent("115%");
    fireEvent.click(screen.getByRole("button", { name: "Smooth curve" }));
    expect(localStorage.getItem("halcyr_wirestyle")).toBe("curve");
    cleanup();
    setup();
    expect(screen.getByRole("button", { name: "Smooth curve" })).toHaveAttribute("aria-pressed", "true");
  });

  it("adds a step at the world point under the canvas centre, or at 1200,700 when the canvas has no size", () => {
    const { store } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Add step" }));
    const added = store.get().flow.nodes.at(-1)!;
    expect(added).toMatchObject({ type: "action", x: 1091, y: 650 });
    expect(store.get().selected).toBe(added.id);
  });

  it("inserts a module from the library, not the flow being edited, and says when the library fails", async () => {
    const flows = [
      { flow_id: "f1", title: "Release train", updated_at: "2026-12-01T00:00:00Z", graph: { nodes: [{ id: "s1", type: "action" }], edges: [] } },
      { flow_id: "f2", title: "drift check", updated_at: "2026-12-01T00:00:00Z", graph: { nodes: [], edges: [] } },
    ];
    const fetch = vi.fn(async () => new Response(JSON.stringify({ flows }), { status: 200, headers: { "Content-Type": "application/json" } }));
    vi.stubGlobal("fetch", fetch);
    const { store } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Add module" }));
    const menu = screen.getByRole("dialog", { name: "Insert module" });
    expect(within(menu).getByText("Loading saved flows…")).toBeInTheDocument();
    const choice = await within(menu).findByRole("button", { name: /Release train/ });
    expect(choice).toHaveTextContent("1 step · from library");
    expect(within(menu).queryByRole("button", { name: /drift check/i })).toBeNull();
    fireEvent.click(choice);
    expect(store.get().flow.nodes.at(-1)).toMatchObject({ type: "module", label: "Release train", subflow: { title: "Release train", nodes: [{ id: "s1" }] } });
    expect(screen.queryByRole("dialog", { name: "Insert module" })).toBeNull();

    cleanup();
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ type: "about:blank", title: "Down", status: 503 }), { status: 503, headers: { "Content-Type": "application/problem+json" } })));
    setup();
    fireEvent.click(screen.getByRole("button", { name: "Add module" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Library unavailable — try again.");
  });
});

describe("saving", () => {
  const saveSetup = () => setup({ toolbar: (store) => <FlowSaveControl store={store} epic={null} /> });

  it("saves the root flow with every drilled level written back and takes the saved id", async () => {
    const bodies: unknown[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (req: Request) => {
        bodies.push([req.method, new URL(req.url).pathname, await req.json()]);
        return new Response(JSON.stringify({ flow_id: "flow_1", title: "Drift check", graph: { nodes: [], edges: [] }, updated_at: "2026-12-15T00:00:00Z" }), { status: 200, headers: { "Content-Type": "application/json" } });
      }),
    );
    const { store } = saveSetup();
    act(() => store.update((s) => drillInto(s, "m")));
    fireEvent.click(screen.getByRole("button", { name: "⤓ Save flow" }));
    expect(await screen.findByRole("button", { name: "Saved" })).toBeInTheDocument();
    const [method, path, body] = bodies[0] as [string, string, { title: string; graph: { nodes: { id: string; subflow?: unknown }[] } }];
    expect([method, path, body.title]).toEqual(["PUT", "/v1/flows/flow_1", "Drift check"]);
    expect(body.graph.nodes.find((n) => n.id === "m")?.subflow).toBeDefined();
    expect(store.get().drillStack).toHaveLength(1);
  });

  it("keeps the edits and says so when saving fails", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ type: "about:blank", title: "Down", status: 500 }), { status: 500, headers: { "Content-Type": "application/problem+json" } })));
    const { store } = saveSetup();
    fireEvent.click(screen.getByRole("button", { name: "⤓ Save flow" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not save flow — changes kept locally.");
    await waitFor(() => expect(screen.getByRole("button", { name: "⤓ Save flow" })).toBeEnabled());
    expect(store.get().flow.title).toBe("Drift check");
  });
});
