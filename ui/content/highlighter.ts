/**
 * The one syntax highlighter of the interface. The rich-text view highlights fences with it, and
 * the chat's text previews colour attachments with it.
 *
 * It comes with the grammars answers commonly show. Any other grammar highlight.js has is loaded
 * the first time a text names it (by its name or an alias) and registered into this same
 * highlighter when it lands; subscribers hear of it, so that views drawn meanwhile can draw the
 * text again, coloured. A failed load leaves the text plain, and the next text naming the
 * grammar tries again.
 */
import { createLowlight } from "lowlight";
import { BUNDLED_GRAMMARS } from "./bundled-grammars";
import { RARE_GRAMMARS } from "./rare-grammars";

export const lowlight = createLowlight(BUNDLED_GRAMMARS);

// Rare grammars by name and alias, in lower case like the highlighter's own lookup. An alias
// some grammars share ("ls", "ml") goes to the last of them, as when all were registered in
// order: rare grammars come after the bundled ones, in the table's order.
const rareByName = new Map<string, string>();
for (const [name, { aliases }] of Object.entries(RARE_GRAMMARS)) {
  for (const alias of [name, ...aliases]) rareByName.set(alias.toLowerCase(), name);
}

const loads = new Map<string, Promise<boolean>>();
const listeners = new Set<() => void>();
let landed = 0;
let waits = 0;

/** The grammar `language` names, loaded or not; null when there is none. */
function grammarOf(language: string): string | null {
  const rare = rareByName.get(language.toLowerCase());
  if (rare !== undefined) return rare;
  return lowlight.registered(language) ? language : null;
}

// A rare grammar lands together with the rare grammars it embeds, so that it draws whole.
function load(name: string): Promise<boolean> {
  let loading = loads.get(name);
  if (loading === undefined) {
    const names = [name, ...(RARE_GRAMMARS[name]!.embeds ?? []).filter((embedded) => !lowlight.registered(embedded))];
    loading = Promise.all(names.map((n) => RARE_GRAMMARS[n]!.load())).then(
      (modules) => {
        loads.delete(name);
        names.forEach((n, i) => lowlight.register(n, modules[i]!.default));
        landed++;
        for (const listener of listeners) listener();
        return true;
      },
      () => {
        loads.delete(name);
        return false;
      },
    );
    loads.set(name, loading);
  }
  return loading;
}

/**
 * The grammar to colour `language` with right now, or null: no grammar has that name, or it is
 * a rare one still loading (asking starts the load).
 */
export function grammarNow(language: string): string | null {
  const name = grammarOf(language);
  if (name === null || lowlight.registered(name)) return name;
  waits++;
  void load(name);
  return null;
}

/** The grammar to colour `language` with, once it has loaded; null when there is none or its load failed. */
export async function grammarLoaded(language: string): Promise<string | null> {
  const name = grammarOf(language);
  if (name === null || lowlight.registered(name)) return name;
  return (await load(name)) ? name : null;
}

/** Calls `listener` whenever a grammar lands; returns the unsubscribe. */
export function subscribeGrammars(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** How many grammars have landed since start: changes whenever the subscribers are called. */
export function grammarsLanded(): number {
  return landed;
}

/**
 * How many times `grammarNow` has met a grammar still loading. A drawing during which this
 * grew is plain where it should be coloured, and is worth drawing again when a grammar lands.
 */
export function grammarWaits(): number {
  return waits;
}
