import { toText } from "hast-util-to-text";
import { afterEach, describe, expect, it, vi } from "vitest";
import { grammarLoaded, grammarNow, grammarsLanded, grammarWaits, lowlight, subscribeGrammars } from "./highlighter";
import { RARE_GRAMMARS } from "./rare-grammars";
import { DETECTION_LANGUAGES } from "./rehype-code";

afterEach(() => {
  vi.restoreAllMocks();
});

/** Whether `grammar` colours `code` (a span of its own in the tree). */
const colours = (grammar: string, code: string) => {
  const tree = lowlight.highlight(grammar, code);
  return tree.children.some((node) => node.type === "element") && toText(tree, { whitespace: "pre" }) === code;
};

describe("the bundled grammars", () => {
  it.each([...DETECTION_LANGUAGES, "diff", "markdown", "shell", "console", "dockerfile", "toml", "ps1", "text"])(
    "colour %s at once",
    (language) => {
      const waits = grammarWaits();
      expect(grammarNow(language)).toBe(language);
      expect(grammarWaits()).toBe(waits);
    },
  );
});

describe("a rare grammar", () => {
  it.each([
    ["its name", "fortran", "fortran", "program p\n  integer :: i\nend program p"],
    ["an alias", "adoc", "asciidoc", "= Title\n\n*bold* text"],
    ["an alias in capitals", "COFFEE", "coffeescript", "class A extends B"],
    ["an alias two grammars share, as the later", "ml", "sml", "val x = 1"],
  ])("named by %s is plain until it lands, then colours", async (_, language, grammar, code) => {
    const heard = vi.fn();
    const unsubscribe = subscribeGrammars(heard);
    const landed = grammarsLanded();
    const waits = grammarWaits();
    expect(grammarNow(language)).toBeNull();
    expect(grammarWaits()).toBe(waits + 1);
    expect(await grammarLoaded(language)).toBe(grammar);
    expect(heard).toHaveBeenCalledOnce();
    expect(grammarsLanded()).toBe(landed + 1);
    expect(grammarNow(language)).toBe(grammar);
    expect(colours(grammar, code)).toBe(true);
    unsubscribe();
  });

  it("loads once however often it is asked for meanwhile", async () => {
    const load = vi.spyOn(RARE_GRAMMARS.vhdl!, "load");
    expect([grammarNow("vhdl"), grammarNow("VHDL")]).toEqual([null, null]);
    expect(await Promise.all([grammarLoaded("vhdl"), grammarLoaded("vhdl")])).toEqual(["vhdl", "vhdl"]);
    expect(load).toHaveBeenCalledOnce();
  });

  it("lands with the rare grammars it embeds", async () => {
    expect(lowlight.registered("tcl")).toBe(false);
    expect(await grammarLoaded("postgres")).toBe("pgsql");
    expect(lowlight.registered("tcl")).toBe(true);
    expect(lowlight.registered("scheme")).toBe(true);
  });

  it("stays plain when its load fails, and the next asking loads it", async () => {
    const load = vi.spyOn(RARE_GRAMMARS.ada!, "load").mockRejectedValueOnce(new Error("offline"));
    const heard = vi.fn();
    const unsubscribe = subscribeGrammars(heard);
    expect(grammarNow("ada")).toBeNull();
    expect(await grammarLoaded("ada")).toBeNull();
    expect(heard).not.toHaveBeenCalled();
    expect(grammarNow("ada")).toBeNull();
    expect(await grammarLoaded("ada")).toBe("ada");
    expect(load).toHaveBeenCalledTimes(2);
    expect(heard).toHaveBeenCalledOnce();
    unsubscribe();
  });
});

describe("a language no grammar has", () => {
  it("stays plain without a load", async () => {
    const waits = grammarWaits();
    expect(grammarNow("zzlang")).toBeNull();
    expect(await grammarLoaded("zzlang")).toBeNull();
    expect(grammarWaits()).toBe(waits);
  });
});
