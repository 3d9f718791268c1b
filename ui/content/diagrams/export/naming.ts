/** FNV-1a 32-bit over UTF-16 code units, written in base 36. */
export function sourceHash(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

export type ExportKind = "erd" | "sequence" | "graph" | "chart";

/** The name an exported drawing is saved under, without the ".png" the export adds. */
export function exportBaseName(kind: ExportKind, source: string): string {
  return `${kind}-${sourceHash(source)}`;
}

/**
 * The file name as the host will store it: only ASCII letters, digits, "-", "_" and ".",
 * dots stripped from both ends, "diagram.png" when nothing is left.
 */
export function cleanFileName(name: string): string {
  const kept = name.replace(/[^A-Za-z0-9._-]/g, "").replace(/^\.+|\.+$/g, "");
  return kept === "" ? "diagram.png" : kept;
}
