/** Which renderer draws a "mermaid" source, and the local-storage switches that govern the choice. */

export type DedicatedKind = "erd" | "sequence" | "flowchart";

export const SWITCH_KEYS = {
  erd: "halcyr.atlasErd",
  sequence: "halcyr.atlasSeq",
  flowchart: "halcyr.atlasGraph",
  boxes: "halcyr.asciiFlow",
} as const;

/** A switch is on unless its stored value is "0" or "off"; storage failures leave it on. */
export function switchOn(key: string): boolean {
  try {
    const value = globalThis.localStorage?.getItem(key) ?? null;
    return !(value === "0" || value === "off");
  } catch {
    return true;
  }
}

function beginsWithWord(text: string, word: string): boolean {
  if (!text.startsWith(word)) return false;
  const next = text.charAt(word.length);
  return next === "" || !/[A-Za-z0-9_-]/.test(next);
}

/** The kind a source declares by its first word (the source trimmed first). */
export function sourceKind(source: string): DedicatedKind | null {
  const text = source.trim();
  if (beginsWithWord(text, "erDiagram")) return "erd";
  if (beginsWithWord(text, "sequenceDiagram")) return "sequence";
  if (beginsWithWord(text, "flowchart") || beginsWithWord(text, "graph")) return "flowchart";
  return null;
}
