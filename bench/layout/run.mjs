#!/usr/bin/env node
// Writes the "Layout" section of docs/benchmarks.md: layered layout time and edge crossings of
// ERDs and flowcharts, run in the layout worker inside Chromium (production build), the page
// thread's long tasks meanwhile, and the 300-node flowchart drawn from source beside mermaid.
// Exits non-zero when a goal is missed.
import { copyFileSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { cpus, loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { publish } from "../docs.mjs";
import { launchChromium } from "../browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const ui = join(root, "ui");
const uiRequire = createRequire(join(ui, "package.json"));
const progress = (what) => process.stderr.write(`[bench] ${what}\n`);

// Crossings of each bench graph as the layout drew it when these counts were recorded: the
// drawing may not get worse than this.
const CROSSINGS_BEFORE = {
  "ERD, 10 tables": 0,
  "ERD, 50 tables": 47,
  "ERD, 200 tables": 572,
  "flowchart, 50 nodes": 100,
  "flowchart, 300 nodes": 5266,
};
const ERD_GOAL_MS = 1000;
const MERMAID_RATIO_GOAL = 0.5;
const LONG_TASK_MS = 50;

// A throw-away site: the measuring page, built like the app (production React, minified).
const site = mkdtempSync(join(tmpdir(), "layout-bench-"));
symlinkSync(join(ui, "node_modules"), join(site, "node_modules"));
for (const f of ["page.tsx", "graphs.ts"]) copyFileSync(join(here, f), join(site, f));
writeFileSync(join(site, "index.html"), '<!doctype html><html><body><script type="module" src="./page.tsx"></script></body></html>');

const vite = await import(uiRequire.resolve("vite"));
const { default: react } = await import(uiRequire.resolve("@vitejs/plugin-react"));
const config = {
  root: site,
  configFile: false,
  logLevel: "error",
  plugins: [react()],
  // The page is copied out of the clone: it reaches the interface of this clone by this name.
  resolve: { alias: { "@kestrow/ui": ui } },
  build: { outDir: join(site, "dist"), emptyOutDir: true, chunkSizeWarningLimit: 8192 },
  preview: { host: "127.0.0.1", port: 0 },
};
const { chromium } = uiRequire("playwright-core");
let server;
let browser;
let bench;
let version;
try {
  progress("building the measuring page");
  await vite.build(config);
  server = await vite.preview(config);
  browser = await launchChromium(chromium, process.env.CHROMIUM ?? "/usr/bin/chromium", ["--disable-gpu"]);
  version = await browser.version();
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  page.on("console", (m) => progress(`page: ${m.text()}`));
  page.on("pageerror", (e) => progress(`page: ${e.message}`));
  progress(`measuring in Chromium ${version}`);
  await page.goto(server.resolvedUrls.local[0]);
  await page.waitForFunction(() => window.__layoutBench !== undefined, null, { timeout: 2_400_000, polling: 1000 });
  bench = await page.evaluate(() => window.__layoutBench);
} finally {
  await browser?.close();
  await server?.close();
  rmSync(site, { recursive: true, force: true });
}
if (bench.error) throw new Error(bench.error);

const ms = (v) => `${v.toFixed(1)} ms`;
const longest = bench.longTasks.length ? Math.max(...bench.longTasks) : 0;
const erd200 = bench.results.find((r) => r.name === "ERD, 200 tables");
const ratio = bench.drawn.ours.median / bench.drawn.mermaid.median;
const worse = bench.results.filter((r) => r.crossings > (CROSSINGS_BEFORE[r.name] ?? Infinity));
const goals = [
  [`300-node flowchart drawn in at most ${MERMAID_RATIO_GOAL}× mermaid's time`, ratio <= MERMAID_RATIO_GOAL, `${ratio.toFixed(2)}×`],
  [`200-table ERD under ${ERD_GOAL_MS} ms`, erd200.median < ERD_GOAL_MS, ms(erd200.median)],
  [`no page task over ${LONG_TASK_MS} ms while our side runs`, longest <= LONG_TASK_MS, `longest ${ms(longest)}`],
  ["no more edge crossings than before on any bench graph", worse.length === 0, worse.length ? worse.map((r) => r.name).join(", ") : "none more"],
];
const load = loadavg().map((x) => x.toFixed(1)).join(" / ");
const section = `## Layout

\`node bench/layout/run.mjs\` on ${cpus()[0]?.model ?? "unknown CPU"} (${cpus().length} cores), Chromium ${version} (headless, production build), ${new Date().toISOString().slice(0, 10)}, load average ${load} at the end of the run (the machine is shared: compare the ratio, not the absolutes).
Layered layout through the interface's layout client, in its background worker (${bench.inWorker ? "worker available" : "NO WORKER: in page"}); synthetic inputs from a fixed seed (ERD cards 246 wide with 3 to 12 columns, about 1.3 relations per table; flowcharts with nested groups, about 1.2 edges per node). Median and worst of 3 runs after a warm-up. Crossings: pairs of edges that cross as straight lines between node centres (as the views draw them), beside the count recorded for the same graph when these figures were first taken (a change to the layout may not add any).

| input | median | worst | crossings (before) |
|---|---:|---:|---:|
${bench.results.map((r) => `| ${r.name} | ${ms(r.median)} | ${ms(r.max)} | ${r.crossings} (${CROSSINGS_BEFORE[r.name] ?? "?"}) |`).join("\n")}

A 300-node nested flowchart drawn from its source text (parse, layout, drawing on screen), median of 3, in the same page and run (seed ${bench.drawn.seed}; mermaid's layout failed on ${bench.drawn.skipped} earlier seed${bench.drawn.skipped === 1 ? "" : "s"}, which are skipped):

| ours (flowchart view) | mermaid (render to SVG, on screen) | ratio |
|---:|---:|---:|
| ${ms(bench.drawn.ours.median)} | ${ms(bench.drawn.mermaid.median)} | ${ratio.toFixed(2)}× |

Page thread while our side ran: ${bench.longTasks.length} long task${bench.longTasks.length === 1 ? "" : "s"} (longest ${ms(longest)}); a 10 ms timer fired at most ${ms(bench.maxTimerDelay)} late. Idle baseline (3 s before, no layout running): ${bench.idle.longTasks} long task${bench.idle.longTasks === 1 ? "" : "s"}, timer at most ${ms(bench.idle.maxTimerDelay)} late.

| goal | result | |
|---|---|---|
${goals.map(([what, ok, value]) => `| ${what} | ${value} | ${ok ? "met" : "missed"} |`).join("\n")}
`;

publish("## Layout", section);
if (goals.some(([, ok]) => !ok)) process.exitCode = 1;
