// The new-session picker's rows: sessions to resume, projects, epics, and the feature to start.
import type { Epic, ProjectSummary } from "../../org/projects/records";
import { epicsOf, sortEpics } from "../../org/projects/rules";
import { isFeatureName, slugify } from "./slug";

/** The fields of a work-session record the picker reads. */
export interface PickerSession {
  work_session_id?: string;
  slug?: string;
  branch?: string;
  status?: string;
}

export type PickerStep = 1 | 2 | 3;

export interface ResumeRow {
  slug: string;
  detail: string;
}

/** Sessions that are not reaped whose slug holds the text (any letter case). */
export function resumeRows(sessions: readonly PickerSession[], text: string, openSlugs: ReadonlySet<string>): ResumeRow[] {
  const q = text.trim().toLowerCase();
  return sessions.flatMap((s) => {
    const slug = s.slug ?? "";
    if (slug === "" || s.status === "reaped" || !slug.toLowerCase().includes(q)) return [];
    const detail = [s.branch, s.status].filter((v): v is string => typeof v === "string" && v !== "").join(" · ");
    return [{ slug, detail: openSlugs.has(slug) ? `${detail} · open` : detail }];
  });
}

/** Projects of every kind whose name or key holds the text. */
export function projectRows(projects: readonly ProjectSummary[], text: string): ProjectSummary[] {
  const q = text.trim().toLowerCase();
  return projects.filter((p) => p.name.toLowerCase().includes(q) || p.key.toLowerCase().includes(q));
}

export function projectLine(p: ProjectSummary): string {
  const n = epicsOf(p).length;
  return `${p.key} · ${n} ${n === 1 ? "epic" : "epics"}`;
}

/** The project's epics in status order whose id holds the text. */
export function epicRows(project: ProjectSummary, text: string): Epic[] {
  const q = text.trim().toLowerCase();
  return sortEpics(epicsOf(project)).filter((e) => e.id.toLowerCase().includes(q));
}

/** The epic whose id is exactly the text, in any letter case. */
export function exactEpic(project: ProjectSummary, text: string): Epic | undefined {
  const q = text.trim().toLowerCase();
  return q === "" ? undefined : epicsOf(project).find((e) => e.id.toLowerCase() === q);
}

/** What Enter on the epic step does: nothing without text, open the epic named exactly, else create one. */
export function enterOnEpicStep(project: ProjectSummary, text: string): { kind: "none" } | { kind: "pick"; epic: Epic } | { kind: "create"; title: string; slug: string } {
  const title = text.trim();
  if (title === "") return { kind: "none" };
  const epic = exactEpic(project, title);
  return epic ? { kind: "pick", epic } : { kind: "create", title, slug: slugify(title) };
}

/** The feature to start: the slug of the typed text, else the epic's. */
export function featureName(text: string, epicId: string): string {
  return slugify(text) || slugify(epicId);
}

export const canStart = (text: string, epicId: string): boolean => isFeatureName(featureName(text, epicId));

export const PLACEHOLDERS: Record<PickerStep, string> = {
  1: "search projects…",
  2: "search epics · type a new one…",
  3: "filter or type a new feature…",
};

export function footerText(step: PickerStep): [string, string] {
  return [`step ${step} of 3`, step === 3 ? "enter to create" : "esc to close"];
}

/** Where the picker sits: 6 px under the "+" button, kept 8 px inside the window and right of a drawer. */
export function pickerPlace(anchor: { left: number; bottom: number }, win: { width: number; height: number }, drawerRight = 0): { left: number; top: number; width: number; maxHeight: number } {
  const width = Math.min(360, win.width - 16);
  const minLeft = Math.max(8, drawerRight + 8);
  const left = Math.max(minLeft, Math.min(anchor.left, win.width - 8 - width));
  const top = anchor.bottom + 6;
  return { left, top, width, maxHeight: Math.max(0, Math.min(480, win.height - 8 - top)) };
}
