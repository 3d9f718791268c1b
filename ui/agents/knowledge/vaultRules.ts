// What the vault shows: folder order and grouping, the search and folder filter,
// the focus neighbourhood and the opacities and labels that follow from them, the grid.
import type { KnowledgeNote } from "./records";
import type { View } from "./simulation";

export const FOLDER_ORDER = ["root", "codices", "synthesis", "knowledge", "research", "sessions", "inbox", "incidents", "books", "training", "users"];

export interface FolderInfo {
  key: string;
  label: string;
  count: number;
}

export interface FolderGroup extends FolderInfo {
  notes: KnowledgeNote[];
}

const byTitle = (a: KnowledgeNote, b: KnowledgeNote) => a.title.localeCompare(b.title);

/**
 * The tree: the known folders in their fixed order, then the others in the answer's
 * order; each with its notes sorted by title. A note's folder missing from the list
 * still gets a group, after the listed ones.
 */
export function groupByFolder(folders: readonly FolderInfo[], notes: readonly KnowledgeNote[]): FolderGroup[] {
  const listed = [...folders];
  for (const n of notes) {
    if (!listed.some((f) => f.key === n.folder)) listed.push({ key: n.folder, label: n.folder, count: 0 });
  }
  const rank = (key: string) => {
    const i = FOLDER_ORDER.indexOf(key);
    return i < 0 ? FOLDER_ORDER.length : i;
  };
  const ordered = listed.map((f, i) => ({ f, i })).sort((a, b) => rank(a.f.key) - rank(b.f.key) || a.i - b.i);
  return ordered.map(({ f }) => {
    const inFolder = notes.filter((n) => n.folder === f.key).sort(byTitle);
    return { ...f, count: f.count || inFolder.length, notes: inFolder };
  });
}

export interface Filter {
  search: string;
  folder: string | null;
}

export const filterActive = (f: Filter) => f.search.trim() !== "" || f.folder !== null;

/** A note matches when its id or title holds the search text (any case) and it is in the chosen folder. */
export function noteMatches(note: Pick<KnowledgeNote, "id" | "title" | "folder">, f: Filter): boolean {
  const q = f.search.trim().toLowerCase();
  if (q && !note.id.toLowerCase().includes(q) && !note.title.toLowerCase().includes(q)) return false;
  return f.folder === null || note.folder === f.folder;
}

/** The focus body and the bodies linked to it. */
export function neighbourhood(focus: number, links: readonly (readonly [number, number])[]): Set<number> {
  const out = new Set<number>();
  if (focus < 0) return out;
  out.add(focus);
  for (const [a, b] of links) {
    if (a === focus) out.add(b);
    else if (b === focus) out.add(a);
  }
  return out;
}

export interface Emphasis {
  /** The neighbourhood of the focus, or null without a focus. */
  near: Set<number> | null;
  /** Which bodies match the filter, or null without a filter. */
  matches: boolean[] | null;
}

export function linkStyle(a: number, b: number, e: Emphasis): { opacity: number; width: number } {
  let opacity = 0.3;
  let focused = false;
  if (e.near) {
    focused = e.near.has(a) && e.near.has(b);
    opacity = focused ? 0.6 : 0.07;
  }
  if (e.matches && !e.matches[a] && !e.matches[b]) opacity *= 0.25;
  return { opacity, width: focused ? 1 : 0.6 };
}

export function noteOpacity(i: number, e: Emphasis): number {
  let opacity = 1;
  if (e.matches && !e.matches[i]) opacity = 0.12;
  if (e.near && !e.near.has(i)) opacity = Math.min(opacity, 0.3);
  return opacity;
}

/** The title cut to 26 characters: 25 and an ellipsis. */
export function labelText(title: string): string {
  const chars = Array.from(title);
  return chars.length > 26 ? `${chars.slice(0, 25).join("")}…` : title;
}

/** A label is drawn near the canvas (60 px sideways, `marginY` vertically) and when not too faint. */
export function labelShown(sx: number, sy: number, width: number, height: number, opacity: number, marginY = 16): boolean {
  return opacity > 0.14 && sx >= -60 && sx <= width + 60 && sy >= -marginY && sy <= height + marginY;
}

export function labelOpacity(i: number, hub: boolean, e: Emphasis): number {
  if (e.near) return e.near.has(i) ? 1 : 0.22;
  return hub ? 1 : 0.62;
}

export const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** The background grid under the vault: square cells of `spacing` pixels, one line through (x, y). */
export interface Grid {
  spacing: number;
  x: number;
  y: number;
}

const GRID = 22;

/**
 * The grid for a view of a width × height canvas: 22 world units apart, aligned with the
 * translation, and none when its lines would come closer than 7 pixels.
 */
export function vaultGrid(view: View, width: number, height: number): Grid | null {
  const spacing = GRID * view.scale;
  if (spacing <= 6) return null;
  const mod = (v: number) => ((v % spacing) + spacing) % spacing;
  return { spacing, x: mod(width / 2 + view.tx), y: mod(height / 2 + view.ty) };
}

