// The worktree viewer's rules: row glyphs and labels, the root's order, breadcrumbs, and which
// files are Markdown.
import type { WorktreeEntry } from "../wire/records";

export type Scope = "changed" | "all";

const CHANGE_GLYPH: Record<string, string> = { modified: "~", added: "+", deleted: "−", renamed: "→", untracked: "?" };

export function rowGlyph(entry: WorktreeEntry, scope: Scope): string {
  if (scope === "changed") return CHANGE_GLYPH[entry.change ?? ""] ?? "·";
  return entry.is_dir ? "▸" : "⬡";
}

/** The full path in the changed scope, the name in a folder's listing. */
export function rowLabel(entry: WorktreeEntry, scope: Scope): string {
  if (scope === "changed") return entry.path;
  const segments = entry.path.split("/").filter((s) => s !== "");
  return segments.at(-1) ?? entry.path;
}

export const isDeleted = (entry: WorktreeEntry): boolean => entry.change === "deleted";

/** In a listing of the root, SESSION.md comes first. */
export function rootOrder(entries: readonly WorktreeEntry[], atRoot: boolean): WorktreeEntry[] {
  if (!atRoot) return [...entries];
  const k = entries.findIndex((e) => e.path === "SESSION.md");
  return k <= 0 ? [...entries] : [entries[k]!, ...entries.slice(0, k), ...entries.slice(k + 1)];
}

export interface Crumb {
  label: string;
  /** The folder the crumb opens; null for the current file. */
  path: string | null;
}

/** "worktree", then each folder of the path; in file mode the file's name last, as the current crumb. */
export function crumbs(path: string, fileMode: boolean): Crumb[] {
  const segments = path.split("/").filter((s) => s !== "");
  const folders = fileMode ? segments.slice(0, -1) : segments;
  const out: Crumb[] = [{ label: "worktree", path: "" }];
  folders.forEach((name, k) => out.push({ label: name, path: folders.slice(0, k + 1).join("/") }));
  if (fileMode && segments.length > 0) out.push({ label: segments.at(-1)!, path: null });
  return out;
}

export function isMarkdownFile(path: string, mime: string): boolean {
  return mime.split(";")[0]!.trim().toLowerCase() === "text/markdown" || /\.(md|markdown)$/i.test(path);
}

export const READ_CAP_TEXT = "2 MB";
export const readCapMessage = (cap = READ_CAP_TEXT) => `file exceeds the ${cap} read cap — download unavailable`;
