// The flow being edited: its document, where it was saved, the modules drilled
// into and the selection. Every operation returns a new state; none talks to
// the service.
import { builtInSources, BUILT_IN_AGENTS, withModelTargets, type CatalogEntry, type PickerAgent } from "./catalog";
import { defaultFlow, freshNodeId, type ActionNode, type FlowDoc, type FlowNode, type ModuleNode, type SubFlow } from "./flowDoc";
import { connectRule, type ConnectResult } from "./rules";

export interface DrillLevel {
  nodeId: string;
  title: string;
  flow: FlowDoc;
}

export interface FlowState {
  flow: FlowDoc;
  currentFlowId: string | null;
  drillStack: DrillLevel[];
  catalog: CatalogEntry[];
  agents: PickerAgent[];
  selected: string | null;
}

export function initialFlowState(): FlowState {
  return { flow: defaultFlow(), currentFlowId: null, drillStack: [], catalog: builtInSources(), agents: BUILT_IN_AGENTS.map((a) => ({ ...a })), selected: null };
}

const copy = <T>(value: T): T => structuredClone(value);

function mapNode(s: FlowState, id: string, change: (n: FlowNode) => FlowNode): FlowState {
  if (!s.flow.nodes.some((n) => n.id === id)) return s;
  return { ...s, flow: { ...s.flow, nodes: s.flow.nodes.map((n) => (n.id === id ? change(n) : n)) } };
}

function mapAction(s: FlowState, id: string, change: (n: ActionNode) => ActionNode): FlowState {
  return mapNode(s, id, (n) => (n.type === "action" ? change(n) : n));
}

export const select = (s: FlowState, id: string | null): FlowState => ({ ...s, selected: id });
export const setTitle = (s: FlowState, title: string): FlowState => ({ ...s, flow: { ...s.flow, title } });
export const setLabel = (s: FlowState, id: string, label: string) => mapNode(s, id, (n) => ({ ...n, label }));
export const setBrief = (s: FlowState, id: string, brief: string) =>
  mapNode(s, id, (n) => (n.type === "task" || n.type === "action" ? { ...n, brief } : n));
export const setAttach = (s: FlowState, id: string, attach: { c: string; v: string }[]) =>
  mapNode(s, id, (n) => (n.type === "task" ? { ...n, attach: copy(attach) } : n));
export const setAgent = (s: FlowState, id: string, agent: string) => mapAction(s, id, (n) => ({ ...n, agent }));
export const setReview = (s: FlowState, id: string, review: string | null) => mapAction(s, id, (n) => ({ ...n, review }));

const allIds = (s: FlowState) => s.flow.nodes.map((n) => n.id);

export function addStep(s: FlowState, x: number, y: number, random?: () => number): [FlowState, string] {
  const id = freshNodeId("step", allIds(s), random);
  const node: ActionNode = { id, type: "action", x: Math.round(x - 109), y: Math.round(y - 50), label: "New step", cap: "describe this step", agent: "protocol-engineer", models: [] };
  return [{ ...s, flow: { ...s.flow, nodes: [...s.flow.nodes, node] } }, id];
}

export function addModule(s: FlowState, x: number, y: number, label: string, subflow: SubFlow | null, random?: () => number): [FlowState, string] {
  const id = freshNodeId("mod", allIds(s), random);
  const node: ModuleNode = { id, type: "module", x: Math.round(x - 109), y: Math.round(y - 50), label, cap: "sub-flow" };
  if (subflow) node.subflow = copy(subflow);
  return [{ ...s, flow: { ...s.flow, nodes: [...s.flow.nodes, node] } }, id];
}

/** Removes a step or module with its edges; other nodes stay. */
export function deleteStep(s: FlowState, id: string): FlowState {
  const node = s.flow.nodes.find((n) => n.id === id);
  if (!node || (node.type !== "action" && node.type !== "module")) return s;
  return {
    ...s,
    selected: s.selected === id ? null : s.selected,
    flow: { ...s.flow, nodes: s.flow.nodes.filter((n) => n.id !== id), edges: s.flow.edges.filter(([a, b]) => a !== id && b !== id) },
  };
}

export const moveNode = (s: FlowState, id: string, x: number, y: number) => mapNode(s, id, (n) => ({ ...n, x: Math.round(x), y: Math.round(y) }));

export function connect(s: FlowState, from: string, to: string): [FlowState, ConnectResult] {
  const result = connectRule(s.flow.nodes, s.flow.edges, from, to);
  if (result !== "ok") return [s, result];
  return [{ ...s, flow: { ...s.flow, edges: [...s.flow.edges, [from, to]] } }, "ok"];
}

export function disconnect(s: FlowState, index: number): FlowState {
  if (index < 0 || index >= s.flow.edges.length) return s;
  return { ...s, flow: { ...s.flow, edges: s.flow.edges.filter((_, i) => i !== index) } };
}

export const setModel = (s: FlowState, id: string, model: string) => mapAction(s, id, (n) => ({ ...n, models: [model] }));

export function toggleModel(s: FlowState, id: string, model: string): [FlowState, "added" | "removed" | "min"] {
  const node = s.flow.nodes.find((n) => n.id === id);
  if (!node || node.type !== "action") return [s, "min"];
  const models = node.models ?? [];
  if (!models.includes(model)) return [mapAction(s, id, (n) => ({ ...n, models: [...models, model] })), "added"];
  if (models.length <= 1) return [s, "min"];
  return [mapAction(s, id, (n) => ({ ...n, models: models.filter((m) => m !== model) })), "removed"];
}

export const cycleIters = (s: FlowState, id: string) => mapAction(s, id, (n) => ({ ...n, iters: ((n.iters ?? 1) % 4) + 1 }));

export const loadFlow = (s: FlowState, doc: FlowDoc, flowId: string | null): FlowState => ({ ...s, flow: copy(doc), currentFlowId: flowId, selected: null, drillStack: [] });
export const newFlow = (s: FlowState) => loadFlow(s, defaultFlow(), null);
export const applyFlow = (s: FlowState, doc: FlowDoc) => loadFlow(s, doc, null);
export const setCurrentFlowId = (s: FlowState, id: string | null): FlowState => ({ ...s, currentFlowId: id });

export function drillInto(s: FlowState, moduleId: string): FlowState {
  const mod = s.flow.nodes.find((n): n is ModuleNode => n.id === moduleId && n.type === "module");
  if (!mod) return s;
  const label = mod.label ?? "";
  const shown: FlowDoc = mod.subflow
    ? { title: mod.subflow.title || label, nodes: copy(mod.subflow.nodes), edges: copy(mod.subflow.edges) }
    : { ...defaultFlow(), title: label };
  return { ...s, drillStack: [...s.drillStack, { nodeId: moduleId, title: s.flow.title, flow: s.flow }], flow: shown, selected: null };
}

/** The level above with the shown flow written back into its module. */
function writeBack(level: DrillLevel, shown: FlowDoc): FlowDoc {
  return {
    ...level.flow,
    title: level.title,
    nodes: level.flow.nodes.map((n) =>
      n.id === level.nodeId && n.type === "module"
        ? { ...n, subflow: { title: n.subflow?.title || shown.title, nodes: shown.nodes, edges: shown.edges } }
        : n,
    ),
  };
}

export function drillUp(s: FlowState): FlowState {
  const level = s.drillStack.at(-1);
  if (!level) return s;
  return { ...s, flow: writeBack(level, s.flow), drillStack: s.drillStack.slice(0, -1), selected: null };
}

export function drillTo(s: FlowState, depth: number): FlowState {
  let out = s;
  while (out.drillStack.length > Math.max(0, depth)) out = drillUp(out);
  return out;
}

/** The root flow with every drilled level written back; the state is unchanged. */
export function rootFlow(s: FlowState): FlowDoc {
  return copy(drillTo(s, 0).flow);
}

export const setModelTargets = (s: FlowState, targets: CatalogEntry[]): FlowState => ({ ...s, catalog: withModelTargets(s.catalog, targets) });
export const setAgents = (s: FlowState, agents: PickerAgent[]): FlowState => ({ ...s, agents });
