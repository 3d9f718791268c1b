import { recogniseStageFlow, type StageFlow } from "./flow";
import { recogniseBoxGraph, type BoxGraph } from "./graph";

export type Recognised = { kind: "flow"; flow: StageFlow } | { kind: "graph"; graph: BoxGraph } | null;

const CACHE_LIMIT = 64;
const cache = new Map<string, Recognised>();

/** A stage flow, else a box graph, else none; each distinct text is recognised once. */
export function recogniseBoxes(text: string): Recognised {
  const known = cache.get(text);
  if (known !== undefined) return known;
  let result: Recognised = null;
  const flow = recogniseStageFlow(text);
  if (flow) result = { kind: "flow", flow };
  else {
    const graph = recogniseBoxGraph(text);
    if (graph) result = { kind: "graph", graph };
  }
  if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value!);
  cache.set(text, result);
  return result;
}
