// Context items on screen: their colour, their chip text, and the items made
// from files the operator attaches.
import type { ContextItem } from "./intakeApi";

const COLOURS: Record<string, string> = {
  code: "#7871F4",
  spec: "#36A5FD",
  doc: "#36A5FD",
  schema: "#3ED3C9",
  prior_run: "#F2884E",
  file: "#9B7CFF",
};

export function contextSourceColour(kind: string): string {
  return Object.hasOwn(COLOURS, kind) ? COLOURS[kind] : "#71BEFD";
}

/** Code and files by their file name ("src/a/b.ts:1-9" → "b.ts"); any text cut to 25 characters and "…". */
export function chipText(item: Pick<ContextItem, "kind" | "title">): string {
  let text = item.title;
  if (item.kind === "code" || item.kind === "file") {
    const head = text.includes(":") ? text.slice(0, text.indexOf(":")) : text;
    text = head.slice(head.lastIndexOf("/") + 1);
  }
  return text.length > 26 ? `${text.slice(0, 25)}…` : text;
}

export const MAX_ATTACHED_CHARS = 20_000;

export interface PickedFile {
  name: string;
  text: string;
}

/**
 * The items of one pick of files, in pick order. A ref already taken by an
 * earlier item (a file of the same cut name picked at the same position
 * before) gets a numbered suffix, so removing one chip never removes another.
 */
export function attachedItems(files: readonly PickedFile[], existing: readonly Pick<ContextItem, "ref">[]): ContextItem[] {
  const taken = new Set(existing.map((i) => i.ref));
  return files.map((file, n) => {
    const base = `ci_at_${n}_${file.name.replace(/[^A-Za-z0-9]+/g, "-").slice(0, 24)}`;
    let ref = base;
    for (let k = 2; taken.has(ref); k++) ref = `${base}-${k}`;
    taken.add(ref);
    return {
      ref,
      kind: "file",
      title: file.name,
      locator: file.name,
      content: file.text.slice(0, MAX_ATTACHED_CHARS),
      tokens: Math.max(1, Math.ceil(file.text.length / 4)),
      score: { raw: 1, normalized: 1 },
      produced_by: "ATTACH",
    };
  });
}
