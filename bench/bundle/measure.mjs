#!/usr/bin/env node
// Measures what the first screen costs: builds the interface with a manifest into a scratch
// folder, then reports the gzip size of the JavaScript the welcome route loads before it can
// render, and of the largest chunks that load lazily later.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const BUDGET_KB = 200;
const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../ui");
const out = mkdtempSync(join(tmpdir(), "kestrow-bundle-"));

try {
  execFileSync("npx", ["vite", "build", "--manifest", "--outDir", out, "--emptyOutDir"], { cwd: ui, stdio: ["ignore", "ignore", "inherit"] });
  const manifest = JSON.parse(readFileSync(join(out, ".vite", "manifest.json"), "utf8"));
  const gz = (file) => gzipSync(readFileSync(join(out, file))).length;
  const kb = (bytes) => (bytes / 1024).toFixed(1);

  // The entry and everything it imports statically load before the welcome screen can show.
  const entryKey = Object.keys(manifest).find((k) => manifest[k].isEntry);
  const first = new Set();
  const walk = (key) => {
    const chunk = manifest[key];
    if (!chunk || first.has(chunk.file)) return;
    first.add(chunk.file);
    for (const dep of chunk.imports ?? []) walk(dep);
  };
  walk(entryKey);
  const firstJs = [...first].filter((f) => f.endsWith(".js"));
  const firstBytes = firstJs.reduce((sum, f) => sum + gz(f), 0);

  const lazy = Object.values(manifest)
    .filter((c) => c.file.endsWith(".js") && !first.has(c.file))
    .map((c) => ({ name: c.src ?? c.name ?? c.file, bytes: gz(c.file) }))
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, 8);

  const lines = [];
  lines.push(`| What | gzip KB |`, `|---|---:|`);
  lines.push(`| First screen (welcome route): ${firstJs.length} JS file${firstJs.length === 1 ? "" : "s"} | ${kb(firstBytes)} |`);
  for (const c of lazy) lines.push(`| lazy: ${c.name} | ${kb(c.bytes)} |`);
  const within = firstBytes <= BUDGET_KB * 1024;
  lines.push("", `Budget: first screen at most ${BUDGET_KB} KB gzip — ${within ? "within budget" : "OVER BUDGET"}.`);
  console.log(lines.join("\n"));
  process.exitCode = within ? 0 : 1;
} finally {
  rmSync(out, { recursive: true, force: true });
}
