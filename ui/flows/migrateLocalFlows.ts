// The one-time upload of flows that earlier versions kept in local storage.
// Each flow leaves local storage as soon as it is uploaded, so a failure part
// way never uploads the same flow twice; one upload runs at a time.
import type { Edge, FlowDoc, FlowNode } from "./graph/flowDoc";

export const LOCAL_FLOWS_KEY = "halcyr_flows_v2";
export const MIGRATED_KEY = "halcyr_flows_migrated_v1";

type LocalFlows = Record<string, { nodes?: FlowNode[]; edges?: Edge[] }>;

function readLocal(storage: Storage): LocalFlows {
  try {
    const value: unknown = JSON.parse(storage.getItem(LOCAL_FLOWS_KEY) ?? "{}");
    return value && typeof value === "object" && !Array.isArray(value) ? (value as LocalFlows) : {};
  } catch {
    return {};
  }
}

async function migrate(storage: Storage, create: (doc: FlowDoc) => Promise<unknown>): Promise<void> {
  if (storage.getItem(MIGRATED_KEY) === "1") return;
  const flows = readLocal(storage);
  for (const title of Object.keys(flows)) {
    const entry = flows[title] ?? {};
    await create({ title, nodes: Array.isArray(entry.nodes) ? entry.nodes : [], edges: Array.isArray(entry.edges) ? entry.edges : [] });
    delete flows[title];
    storage.setItem(LOCAL_FLOWS_KEY, JSON.stringify(flows));
  }
  storage.removeItem(LOCAL_FLOWS_KEY);
  storage.setItem(MIGRATED_KEY, "1");
}

let running: Promise<void> | null = null;

/** Uploads the locally kept flows once; failures are left for the next try. A call while one runs joins it. */
export function migrateLocalFlows(create: (doc: FlowDoc) => Promise<unknown>, storage: Storage | null = safeLocalStorage()): Promise<void> {
  if (!storage) return Promise.resolve();
  running ??= migrate(storage, create)
    .catch(() => undefined)
    .finally(() => {
      running = null;
    });
  return running;
}

function safeLocalStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
