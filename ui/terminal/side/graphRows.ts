// The rows of the agent tree (the shown session's branches and dispatched sessions) and of the
// workspace graph (every session, laid out by repository).
import { repoName, type SessionGraph, type WorkSession } from "../wire/records";

export const ROW_GAP = 40;
export const LANES = [18, 42, 62, 82, 104] as const;
export const dotY = (row: number) => row * ROW_GAP + 20;

export type Role = "base" | "current" | "ahead" | "dormant";

export interface BranchRow {
  name: string;
  lane: number;
  role: Role;
  subtitle: string;
  current: boolean;
}

export function branchRows(graph: SessionGraph): BranchRow[] {
  if (!graph.base && graph.branches.length === 0) return [];
  const rows: BranchRow[] = [{ name: graph.base, lane: 0, role: "base", subtitle: "baseline", current: false }];
  graph.branches
    .filter((b) => b.name !== graph.base)
    .forEach((b, i) => {
      const counts = [b.ahead > 0 ? `↑${b.ahead}` : "", b.behind > 0 ? `↓${b.behind}` : ""].filter(Boolean).join(" ");
      const subtitle = [counts, b.subject].filter(Boolean).join(" · ") || "up to date";
      rows.push({ name: b.name, lane: 1 + (i % 4), role: b.current ? "current" : b.ahead > 0 ? "ahead" : "dormant", subtitle: b.current ? `● ${subtitle}` : subtitle, current: b.current });
    });
  return rows;
}

/** A dispatched session is live while it runs (`alive`), else while a client is attached. */
export const isLive = (s: WorkSession): boolean => (s.alive !== undefined ? s.alive : (s.attached ?? 0) > 0);

export interface ChildRow {
  slug: string;
  task: string;
  role: Role;
  label: string;
}

export function childRows(graph: SessionGraph): ChildRow[] {
  return graph.children.map((c) => {
    const slug = c.slug ?? "";
    const live = isLive(c);
    return { slug, task: c.dispatch_task || slug, role: c.status === "dormant" ? "dormant" : live ? "current" : "ahead", label: live ? `● ${slug}` : slug };
  });
}

export interface SessionRow {
  slug: string;
  lane: number;
  role: "dormant" | "current" | "base";
  subtitle: string;
  live: boolean;
  opens: boolean;
  /** Joined to the row above by a line: both in the same lane. */
  joined: boolean;
}

export function workspaceRows(sessions: readonly WorkSession[]): SessionRow[] {
  const lanes = new Map<string, number>();
  const rows: SessionRow[] = [];
  for (const s of sessions) {
    if (s.status === "reaped" || !s.slug) continue;
    const repo = repoName(s.repo);
    if (!lanes.has(repo)) lanes.set(repo, lanes.size % LANES.length);
    const lane = lanes.get(repo)!;
    const live = (s.attached ?? 0) > 0;
    const subtitle = [repo, s.branch].filter(Boolean).join(" · ");
    rows.push({
      slug: s.slug,
      lane,
      role: s.status === "dormant" ? "dormant" : live ? "current" : "base",
      subtitle: live ? `● ${subtitle}` : subtitle,
      live,
      opens: s.status === "active",
      joined: rows.length > 0 && rows[rows.length - 1]!.lane === lane,
    });
  }
  return rows;
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function agentsLegend(rows: number, dispatched: number): string {
  return `${count(rows, "branch", "branches")}${dispatched > 0 ? ` · ${dispatched} dispatched` : ""}`;
}
export const workspaceLegend = (rows: number): string => count(rows, "session", "sessions");
