/** Rules of a fenced code block that do not depend on drawing it. */
import { sizeText } from "./preview-fold";

/** How long a mermaid fence waits for its diagram before it shows the source instead. */
export const DIAGRAM_GIVE_UP_MS = 4000;

const FOLD_LINES = 80;
const FOLD_CHARS = 6000;

export interface FenceFold {
  foldable: boolean;
  /** The size in the "expand · <size>" label. */
  size: string;
}

export function fenceFold(code: string): FenceFold {
  const lines = code.split("\n").length;
  if (lines > FOLD_LINES) return { foldable: true, size: `${lines} lines` };
  return { foldable: code.length > FOLD_CHARS, size: sizeText(code.length) };
}

/** The fence's language from its class list ("language-" then letters, digits, "_", ".", "+", "-"). */
export function fenceLanguage(classNames: unknown): string | null {
  const list = Array.isArray(classNames) ? classNames : typeof classNames === "string" ? classNames.split(/\s+/) : [];
  for (const name of list) {
    const m = /^language-([\w.+-]+)$/.exec(String(name));
    if (m) return m[1]!;
  }
  return null;
}

/** The loader caption while a mermaid source is being drawn. */
export function diagramCaption(source: string): string {
  const s = source.trim();
  if (/^erDiagram\b/.test(s)) return "building ERD…";
  if (/^sequenceDiagram\b/.test(s)) return "building sequence diagram…";
  if (/^(?:flowchart|graph)\b/.test(s)) return "building graph…";
  return "building diagram…";
}

/** Box-drawing and geometric-shape characters mark a text diagram. */
export function hasBoxDrawing(code: string): boolean {
  return /[\u2500-\u25FF]/.test(code);
}

/** Languages that switch highlighting off. */
export function isNoHighlight(language: string | null): boolean {
  return language === "no-highlight" || language === "nohighlight";
}
