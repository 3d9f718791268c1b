// What the flow screen is asked to do on arrival (its query parameters), and
// the choices it makes from the library.
export interface Arrival {
  flow: string | null;
  task: string | null;
  project: string;
  epic: string;
  gather: boolean;
  quiet: boolean;
  skipPlanning: boolean;
}

export const ARRIVAL_PARAMS = ["flow", "task", "project", "epic", "gather", "quiet", "skip_planning"] as const;

export function readArrival(params: URLSearchParams): Arrival {
  return {
    flow: params.get("flow") || null,
    task: params.get("task"),
    project: params.get("project") ?? "",
    epic: params.get("epic") ?? "",
    gather: params.get("gather") !== "0",
    quiet: params.get("quiet") === "1",
    skipPlanning: params.get("skip_planning") === "1",
  };
}

/** The scope named by the parameters, when either is set. */
export function arrivalScope(a: Pick<Arrival, "project" | "epic">): { project: string | null; epic: string | null } | null {
  if (!a.project && !a.epic) return null;
  return { project: a.project || null, epic: a.epic || null };
}

/** A new flow's title: the brief's first seven words, else "New flow". */
export function titleFromTask(task: string): string {
  const words = task.trim().split(/\s+/).filter((w) => w.length > 0);
  return words.length > 0 ? words.slice(0, 7).join(" ") : "New flow";
}

/** The most recently updated flow (largest `updated_at` as text; flows without it last). */
export function latestFlow<T extends { updated_at?: string | null }>(flows: readonly T[]): T | null {
  let best: T | null = null;
  for (const f of flows) {
    if (best === null || (f.updated_at ?? "") > (best.updated_at ?? "")) best = f;
  }
  return best;
}
