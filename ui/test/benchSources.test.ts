import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// Every benchmark runs from any clone: its sources reach the interface and each other through
// paths relative to the clone (or the name its runner maps onto this clone's interface), never
// through a folder of one machine.
const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const bench = join(root, "bench");
const UI_ALIAS = "@kestrow/ui/";

const sources = readdirSync(bench, { recursive: true, encoding: "utf8" })
  .filter((f) => /\.(ts|tsx|mjs|js)$/.test(f))
  .map((f) => join(bench, f));

function specifiers(text: string): string[] {
  return [...text.matchAll(/(?:from\s+|import\s*\(\s*|import\s+)["']([^"']+)["']/g)].map((m) => m[1]!);
}

function resolves(base: string): boolean {
  return ["", ".ts", ".tsx", ".mjs", ".js", "/index.ts"].some((ext) => existsSync(base + ext));
}

describe("benchmark sources", () => {
  it("finds the benchmark pages and runners", () => {
    expect(sources.map((f) => f.slice(bench.length + 1)).sort()).toEqual(
      expect.arrayContaining(["markdown/page.tsx", "markdown/run.mjs", "layout/page.tsx", "layout/run.mjs", "bundle/measure.mjs"]),
    );
  });

  it.each(sources.map((f) => [f.slice(root.length + 1), f]))("%s imports only what this clone holds", (_name, file) => {
    const text = readFileSync(file, "utf8");
    for (const spec of specifiers(text)) {
      expect(spec, `${spec} is an absolute path`).not.toMatch(/^\//);
      if (spec.startsWith(".")) expect(resolves(resolve(dirname(file), spec)), `${spec} does not resolve`).toBe(true);
      if (spec.startsWith(UI_ALIAS)) expect(resolves(join(root, "ui", spec.slice(UI_ALIAS.length))), `${spec} does not resolve`).toBe(true);
    }
  });
});
