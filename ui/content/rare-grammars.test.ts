import hljs, { type LanguageFn, type Mode } from "highlight.js";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { BUNDLED_GRAMMARS } from "./bundled-grammars";
import { RARE_GRAMMARS } from "./rare-grammars";

// highlight.js's full build: every grammar it has, registered under its name with its aliases.
const everyGrammar = hljs.listLanguages().sort();
const bundled = new Set(Object.keys(BUNDLED_GRAMMARS));

/** The languages a grammar hands parts of its text to. */
function embedded(name: string): string[] {
  const found = new Set<string>();
  const seen = new Set<unknown>();
  const walk = (mode: Mode | "self" | undefined | null) => {
    if (!mode || mode === "self" || seen.has(mode)) return;
    seen.add(mode);
    for (const sub of [mode.subLanguage ?? []].flat()) found.add(sub);
    for (const child of [...(mode.contains ?? []), ...(mode.variants ?? []), mode.starts]) walk(child);
  };
  walk(hljs.getLanguage(name)!.rawDefinition!());
  found.delete(name);
  return [...found].sort();
}

describe("the rare grammars", () => {
  it("are every grammar of highlight.js not bundled, each with exactly its aliases", () => {
    expect(everyGrammar).toEqual(expect.arrayContaining([...bundled]));
    const expected = Object.fromEntries(
      everyGrammar.filter((name) => !bundled.has(name)).map((name) => [name, hljs.getLanguage(name)!.aliases ?? []]),
    );
    const listed = Object.fromEntries(Object.entries(RARE_GRAMMARS).map(([name, grammar]) => [name, grammar.aliases]));
    expect(listed).toEqual(expected);
  });

  it("name the rare grammars each embeds, and a bundled grammar embeds only bundled ones", () => {
    for (const name of everyGrammar) {
      const rare = embedded(name).filter((sub) => !bundled.has(sub));
      if (bundled.has(name)) expect(rare, `${name} embeds`).toEqual([]);
      else expect([...(RARE_GRAMMARS[name]!.embeds ?? [])].sort(), `${name} embeds`).toEqual(rare);
    }
  });

  it("each load the grammar of their own name", async () => {
    const require = createRequire(import.meta.url);
    for (const [name, grammar] of Object.entries(RARE_GRAMMARS)) {
      const { default: loaded } = await grammar.load();
      const own = require(`highlight.js/lib/languages/${name}`) as LanguageFn;
      expect(String(loaded), name).toBe(String(own));
    }
  });
});
