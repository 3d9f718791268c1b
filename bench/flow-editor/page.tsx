// The flow-editor benchmark page: the real graph editor on a generated flow of `?n=` nodes,
// plus a timing of the connection routing for that flow. Driven by run.mjs.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { createRoot } from "react-dom/client";
import { FlowEditor } from "@kestrow/ui/flows/editor/FlowEditor";
import { flowStoreFor } from "@kestrow/ui/flows/flowStore";
import type { FlowDoc, FlowNode } from "@kestrow/ui/flows/graph/flowDoc";
import { connectionPath, defaultSize } from "@kestrow/ui/flows/graph/flowEdges";
import { initialFlowState, loadFlow } from "@kestrow/ui/flows/graph/flowState";
import "@kestrow/ui/shell/theme.css";

declare global {
  interface Window {
    editorBench?: { routingMs: number; edges: number };
  }
}

/** A flow of n nodes: the task, n − 2 steps in columns of ten, the result; each step fed by the one above and the one to its left. */
function generated(n: number): FlowDoc {
  const nodes: FlowNode[] = [{ id: "task", type: "task", x: 40, y: 40, label: "Task", brief: "" }];
  const edges: [string, string][] = [];
  const steps = n - 2;
  for (let i = 0; i < steps; i++) {
    const col = Math.floor(i / 10);
    const row = i % 10;
    nodes.push({ id: `s${i}`, type: "action", x: 200 + col * 260, y: 40 + row * 150, label: `Step ${i}`, cap: "bench", agent: "qa-backend", models: [] });
    if (row > 0) edges.push([`s${i - 1}`, `s${i}`]);
    if (col > 0) edges.push([`s${i - 10}`, `s${i}`]);
    if (i === 0) edges.push(["task", "s0"]);
  }
  nodes.push({ id: "out", type: "output", x: 200 + Math.ceil(steps / 10) * 260, y: 40, label: "Result" });
  edges.push([`s${steps - 1}`, "out"]);
  return { title: `Bench ${n}`, nodes, edges };
}

const n = Number(new URLSearchParams(location.search).get("n") ?? 100);
const flow = generated(n);
const store = flowStoreFor(`bench-${n}`);
store.set(loadFlow(initialFlowState(), flow, null));

// Routing every connection once, as one drag step does.
const byId = new Map(flow.nodes.map((node) => [node.id, { x: node.x, y: node.y, ...defaultSize(node) }]));
const times: number[] = [];
for (let rep = 0; rep < 60; rep++) {
  const t0 = performance.now();
  for (const [a, b] of flow.edges) connectionPath(byId.get(a)!, byId.get(b)!, rep % 2 ? "curve" : "round");
  times.push(performance.now() - t0);
}
times.sort((a, b) => a - b);
window.editorBench = { routingMs: times[Math.floor(times.length / 2)]!, edges: flow.edges.length };

createRoot(document.getElementById("root")!).render(
  <QueryClientProvider client={new QueryClient()}>
    <FlowEditor store={store} onOpenBrief={() => undefined} />
  </QueryClientProvider>,
);
