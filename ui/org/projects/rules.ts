// Pure rules of the projects screens: slugs, derived figures, epic order and grouping, the rail's
// channel groups. Views only draw what these return.
import { projectChannel } from "../workspaces/rules";
import { LIFECYCLE, type Capability, type Epic, type Product, type ProjectSummary } from "./records";

/** "{n} {noun}" with an "s" unless n is exactly 1. */
export function plural(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? "" : "s"}`;
}

export const SLUG_MAX = 64;

/** Trim, lower-case, runs of anything but a–z and 0–9 to "-", no "-" at either end, at most 64. */
export function slugify(text: string): string {
  const dashed = text.trim().toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  // Cutting can leave a "-" at the end again; it is cut too.
  return dashed.slice(0, SLUG_MAX).replace(/-+$/, "");
}

/** A create dialog's button: a non-blank name and a slug of at least 3 characters. */
export function canCreate(name: string, slug: string): boolean {
  return name.trim() !== "" && slug.length >= 3;
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export const epicsOf = (p: ProjectSummary): Epic[] => (Array.isArray(p.epics) ? p.epics : []);
export const productsOf = (p: ProjectSummary): Product[] => (Array.isArray(p.products) ? p.products : []);
export const capabilitiesOf = (p: Product): Capability[] => (Array.isArray(p.capabilities) ? p.capabilities : []);

export interface ProjectFigures {
  epicsTotal: number;
  epicsInFlight: number;
  proposed: number;
  worktrees: number;
  /** Sum of the known flow counts; null when no epic has one. */
  flows: number | null;
  /** Mean completion, unrounded (0 without epics). */
  progress: number;
  products: number;
}

const hasWorktree = (e: Epic) => !!e.worktree && typeof e.worktree === "object";

/** Sum of the known flow counts of some epics, or null when none is known. */
export function flowSum(epics: readonly Epic[]): number | null {
  const known = epics.filter((e) => typeof e.flow_count === "number" && Number.isFinite(e.flow_count));
  return known.length ? known.reduce((s, e) => s + num(e.flow_count), 0) : null;
}

/** Mean completion of some epics; 0 without any (never NaN). */
export function meanCompletion(epics: readonly Epic[]): number {
  return epics.length ? epics.reduce((s, e) => s + num(e.completion_pct), 0) / epics.length : 0;
}

export function projectFigures(p: ProjectSummary): ProjectFigures {
  const epics = epicsOf(p);
  const agg = p.aggregate_activity ?? null;
  const total = typeof agg?.epics_total === "number" ? agg.epics_total : epics.length;
  const inFlight =
    typeof agg?.epics_in_flight === "number"
      ? agg.epics_in_flight
      : epics.filter((e) => e.status === "in-flight" || (hasWorktree(e) && !e.worktree?.merged)).length;
  return {
    epicsTotal: total,
    epicsInFlight: inFlight,
    proposed: epics.filter((e) => e.status === "proposed").length,
    worktrees: epics.filter(hasWorktree).length,
    flows: flowSum(epics),
    progress: meanCompletion(epics),
    products: productsOf(p).length,
  };
}

/** The rail's dot: active with worktrees, done at 100 %, else queued. */
export function projectDot(f: ProjectFigures): "active" | "done" | "queued" {
  if (f.worktrees > 0) return "active";
  if (f.progress >= 100) return "done";
  return "queued";
}

const EPIC_ORDER = ["in-flight", "closing", "defined", "proposed", "closed", "parked"];

/** Epics by status (in-flight first, unknown statuses last); equal statuses keep their order. */
export function sortEpics(epics: readonly Epic[]): Epic[] {
  const rank = (e: Epic) => {
    const i = EPIC_ORDER.indexOf(e.status ?? "");
    return i < 0 ? EPIC_ORDER.length : i;
  };
  return [...epics].sort((a, b) => rank(a) - rank(b));
}

/** A status chip's value: anything outside the lifecycle list shows as "defined". */
export function chipStatus(status: string | null | undefined): string {
  return (LIFECYCLE as readonly string[]).includes(status ?? "") ? (status as string) : "defined";
}

/** Every capability id of the project. */
export function capabilityIds(p: ProjectSummary): Set<string> {
  return new Set(productsOf(p).flatMap((prod) => capabilitiesOf(prod).map((c) => c.capability_id)));
}

/** Epics not filed under one of the project's capabilities (a vanished capability counts as none). */
export function unassignedEpics(p: ProjectSummary): Epic[] {
  const ids = capabilityIds(p);
  return epicsOf(p).filter((e) => !e.capability_id || !ids.has(e.capability_id));
}

export const epicsUnder = (p: ProjectSummary, capabilityId: string): Epic[] =>
  epicsOf(p).filter((e) => e.capability_id === capabilityId);

/** A product's epics: those filed under any of its capabilities. */
export function productEpics(p: ProjectSummary, product: Product): Epic[] {
  const ids = new Set(capabilitiesOf(product).map((c) => c.capability_id));
  return epicsOf(p).filter((e) => !!e.capability_id && ids.has(e.capability_id));
}

export const productState = (p: Product): string => p.state || p.status || "proposed";

export interface SubAreaGroup {
  name: string | null;
  epics: Epic[];
}

/**
 * Sorted epics, grouped by sub-area when they span at least two distinct ones: named groups in
 * order of appearance, the group without sub-area last. Otherwise one group without a name.
 */
export function groupBySubArea(epics: readonly Epic[]): SubAreaGroup[] {
  const sorted = sortEpics(epics);
  const area = (e: Epic) => (typeof e.sub_area === "string" && e.sub_area.trim() ? e.sub_area.trim() : null);
  const distinct = new Set(sorted.map(area));
  if (distinct.size < 2) return [{ name: null, epics: sorted }];
  const named = new Map<string, Epic[]>();
  const none: Epic[] = [];
  for (const e of sorted) {
    const a = area(e);
    if (a === null) none.push(e);
    else named.set(a, [...(named.get(a) ?? []), e]);
  }
  const out: SubAreaGroup[] = [...named].map(([name, list]) => ({ name, epics: list }));
  if (none.length) out.push({ name: null, epics: none });
  return out;
}

export interface RailGroup {
  /** null: the projects without any channel (shown without a header). */
  channel: string | null;
  projects: ProjectSummary[];
}

/**
 * The rail's groups. Grouped by channel when some project has an explicit channel or the projects
 * span at least two channels; draft channels not yet used come as empty groups before the group
 * without channel. Otherwise a single group without channel.
 */
export function railGroups(projects: readonly ProjectSummary[], drafts: readonly string[]): RailGroup[] {
  const channelOf = (p: ProjectSummary) => projectChannel(p) || null;
  const explicit = projects.some((p) => typeof p.channel === "string" && p.channel.trim() !== "");
  const distinct = new Set(projects.map(channelOf));
  if (!explicit && distinct.size < 2) return [{ channel: null, projects: [...projects] }];
  const groups = new Map<string, ProjectSummary[]>();
  const none: ProjectSummary[] = [];
  for (const p of projects) {
    const c = channelOf(p);
    if (c === null) none.push(p);
    else groups.set(c, [...(groups.get(c) ?? []), p]);
  }
  const out: RailGroup[] = [...groups].map(([channel, list]) => ({ channel, projects: list }));
  const taken = new Set(out.map((g) => g.channel!.toLowerCase()));
  for (const d of drafts) {
    if (taken.has(d.toLowerCase())) continue;
    taken.add(d.toLowerCase());
    out.push({ channel: d, projects: [] });
  }
  if (none.length) out.push({ channel: null, projects: none });
  return out;
}

/** True when the rail is one flat list (only the group without channel). */
export const isFlat = (groups: readonly RailGroup[]): boolean => groups.length === 1 && groups[0].channel === null;

/** Projects whose name or key contains the query, case-insensitive. */
export function matchProjects(projects: readonly ProjectSummary[], query: string): ProjectSummary[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...projects];
  return projects.filter((p) => p.name.toLowerCase().includes(q) || p.key.toLowerCase().includes(q));
}

/** The row's figures line: "{n} product{s} · {n} worktree{s} · {pct}%". */
export function railLine(f: ProjectFigures): string {
  return `${plural(f.products, "product")} · ${plural(f.worktrees, "worktree")} · ${Math.round(f.progress)}%`;
}

/** A worktree chip: its branch, else "worktree", plus " · merged". */
export function worktreeLabel(e: Epic): string | null {
  if (!hasWorktree(e)) return null;
  const base = e.worktree?.branch || "worktree";
  return e.worktree?.merged ? `${base} · merged` : base;
}

/** Percent for a bar's width: 0…100. */
export const barPct = (n: number): number => Math.max(0, Math.min(100, n));
