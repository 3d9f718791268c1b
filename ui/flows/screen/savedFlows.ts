// The saved-flows picker's rows: filtered by title, sorted, with the match
// marked and the step count.
import type { FlowNode } from "../graph/flowDoc";

export interface LibraryFlow {
  flow_id: string;
  title: string;
  graph?: unknown;
}

export function filterSavedFlows<T extends LibraryFlow>(flows: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  return flows
    .filter((f) => f.title.toLowerCase().includes(q))
    .sort((a, b) => {
      const x = a.title.toLowerCase();
      const y = b.title.toLowerCase();
      return x < y ? -1 : x > y ? 1 : 0;
    });
}

/** The title in three parts: before, the first case-insensitive match of the query, after. */
export function splitMatch(title: string, query: string): [string, string, string] {
  const q = query.trim();
  const at = q ? title.toLowerCase().indexOf(q.toLowerCase()) : -1;
  if (at < 0) return [title, "", ""];
  return [title.slice(0, at), title.slice(at, at + q.length), title.slice(at + q.length)];
}

export function stepsLabel(graph: unknown): string {
  const nodes = (graph as { nodes?: FlowNode[] } | undefined)?.nodes;
  const n = Array.isArray(nodes) ? nodes.filter((x) => x?.type === "action" || x?.type === "module").length : 0;
  return `${n} step${n === 1 ? "" : "s"}`;
}

export const searchPlaceholder = (n: number) => `Search ${n} saved flow${n === 1 ? "" : "s"}…`;
