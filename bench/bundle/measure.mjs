#!/usr/bin/env node
// Measures what the first screen and the first highlighted answer cost: builds the interface
// with a manifest into a scratch folder, then reports the gzip size of the JavaScript the
// welcome route loads before it can render, of what the highlighter loads before it can colour
// a fence, and of the largest chunks that load lazily later. Writes the "Bundle" section of
// docs/benchmarks.md, and exits non-zero when a goal is missed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { publish } from "../docs.mjs";

const BUDGET_KB = 200;
// Before its grammars were split, the highlighter's chunk held every grammar: 290.0 KB gzip.
const HIGHLIGHTER = "content/highlighter.ts";
const HIGHLIGHTER_BEFORE_KB = 290.0;
const HIGHLIGHTER_BUDGET_KB = 96.7;
const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const out = mkdtempSync(join(tmpdir(), "kestrow-bundle-"));

try {
  execFileSync("npx", ["vite", "build", "--manifest", "--outDir", out, "--emptyOutDir"], { cwd: ui, stdio: ["ignore", "ignore", "inherit"] });
  const manifest = JSON.parse(readFileSync(join(out, ".vite", "manifest.json"), "utf8"));
  const gz = (file) => gzipSync(readFileSync(join(out, file))).length;
  const kb = (bytes) => (bytes / 1024).toFixed(1);
  const files = (n) => `${n} JS file${n === 1 ? "" : "s"}`;

  /** The JavaScript files of chunk `key` and of every chunk it imports statically, leaving out those in `loaded`. */
  const staticClosure = (key, loaded = new Set()) => {
    const found = new Set();
    const walk = (k) => {
      const chunk = manifest[k];
      if (!chunk || found.has(chunk.file) || loaded.has(chunk.file)) return;
      found.add(chunk.file);
      for (const dep of chunk.imports ?? []) walk(dep);
    };
    walk(key);
    return [...found].filter((f) => f.endsWith(".js"));
  };

  // The entry and everything it imports statically load before the welcome screen can show.
  const firstJs = staticClosure(Object.keys(manifest).find((k) => manifest[k].isEntry));
  const firstBytes = firstJs.reduce((sum, f) => sum + gz(f), 0);

  // The first highlighted answer waits for the highlighter and what it imports statically
  // (beyond the first screen, already loaded); the rare grammars come later, one chunk each.
  const highlighter = manifest[HIGHLIGHTER];
  if (!highlighter) throw new Error(`the build has no chunk for ${HIGHLIGHTER}`);
  const highlightJs = staticClosure(HIGHLIGHTER, new Set(firstJs));
  const highlightBytes = highlightJs.reduce((sum, f) => sum + gz(f), 0);
  const rareGrammars = (highlighter.dynamicImports ?? []).length;

  const lazy = Object.values(manifest)
    .filter((c) => c.file.endsWith(".js") && !firstJs.includes(c.file))
    // A package is named from its node_modules folder, wherever that folder lives.
    .map((c) => ({ name: (c.src ?? c.name ?? c.file).replace(/^.*?\/?node_modules\//, "node_modules/"), bytes: gz(c.file) }))
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, 8);

  const firstMet = firstBytes <= BUDGET_KB * 1024;
  const highlightMet = highlightBytes <= HIGHLIGHTER_BUDGET_KB * 1024;
  const verdict = (met, bytes) => `${met ? "met" : "MISSED"} (${kb(bytes)} KB)`;
  const rows = [
    `| First screen (welcome route): ${files(firstJs.length)} | ${kb(firstBytes)} |`,
    `| First highlighted answer: the highlighter and its static imports, ${files(highlightJs.length)} | ${kb(highlightBytes)} |`,
    ...lazy.map((c) => `| lazy: ${c.name} | ${kb(c.bytes)} |`),
  ];
  const cpu = cpus();
  const section = `## Bundle

\`bench/bundle/run.sh\` on ${cpu[0]?.model ?? "unknown cpu"} (${cpu.length} cores), Node ${process.version}, ${new Date().toISOString().slice(0, 10)}.
It builds the interface with a manifest into a scratch folder and gzips (Node zlib, default level)
the JavaScript the welcome route needs before it can render (the entry chunk and everything it
imports statically), the JavaScript the first highlighted answer waits for (the highlighter's
chunk and the chunks it imports statically, beyond those of the first screen) and the largest
chunks that load lazily later. It exits non-zero when a goal is missed.

| What | gzip KB |
|---|---:|
${rows.join("\n")}

Goal: the first screen at most ${BUDGET_KB} KB gzip — ${verdict(firstMet, firstBytes)}. The first chunk holds React, the
router, the query cache, the typed client, the welcome screen and the shell frame; every routed
screen and the rich-text renderer are lazy chunks (the renderer starts loading in the background
at boot).

Goal: the first highlighted answer at most ${HIGHLIGHTER_BUDGET_KB} KB gzip, a third of the ${HIGHLIGHTER_BEFORE_KB.toFixed(1)} KB the highlighter
took before with every grammar — ${verdict(highlightMet, highlightBytes)}. The highlighter comes with the grammars answers
commonly show; its ${rareGrammars} rare grammars load one chunk each when a text first names one.
`;
  publish("## Bundle", section);
  process.exitCode = firstMet && highlightMet ? 0 : 1;
} finally {
  rmSync(out, { recursive: true, force: true });
}
