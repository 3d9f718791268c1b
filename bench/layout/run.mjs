#!/usr/bin/env node
// Writes the "Layout" section of docs/benchmarks.md: layered layout time of ERDs and flowcharts,
// run in the layout worker inside Chromium, and the page thread's long tasks meanwhile.
import { createRequire } from "node:module";
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const uiRequire = createRequire(join(root, "ui", "package.json"));
const { createServer } = await import(uiRequire.resolve("vite"));
const playwright = await import(uiRequire.resolve("@playwright/test"));
const chromium = playwright.chromium ?? playwright.default.chromium;

const server = await createServer({
  root: here,
  configFile: false,
  cacheDir: join(tmpdir(), "kestrow-layout-bench-vite"),
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0, fs: { allow: [root] } },
  optimizeDeps: { include: ["elkjs/lib/elk.bundled.js"] },
});
await server.listen();
const address = server.httpServer.address();
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
let bench;
try {
  const page = await browser.newPage();
  page.on("console", (m) => { if (m.type() === "error") console.error("page:", m.text()); });
  page.on("pageerror", (e) => console.error("page:", e.message));
  await page.goto(`http://127.0.0.1:${address.port}/index.html`);
  await page.waitForFunction(() => window.__layoutBench !== undefined, null, { timeout: 600_000 });
  bench = await page.evaluate(() => window.__layoutBench);
} finally {
  await browser.close();
  await server.close();
}
if (bench.error) throw new Error(bench.error);

const ms = (v) => `${v.toFixed(1)} ms`;
const longest = bench.longTasks.length ? Math.max(...bench.longTasks) : 0;
const section = `## Layout

\`node bench/layout/run.mjs\` on ${cpus()[0]?.model ?? "unknown CPU"} (${cpus().length} cores), Chromium, ${new Date().toISOString().slice(0, 10)}.
Layered layout through the interface's layout client, in its background worker (${bench.inWorker ? "worker available" : "NO WORKER: in page"}); synthetic inputs (ERD cards 246 wide with 3 to 12 columns, about 1.3 relations per table; flowcharts with nested groups, about 1.2 edges per node). Median and worst of 3 runs after a warm-up.

| input | median | worst |
|---|---:|---:|
${bench.results.map((r) => `| ${r.name} | ${ms(r.median)} | ${ms(r.max)} |`).join("\n")}

Page thread while these ran: ${bench.longTasks.length} long task${bench.longTasks.length === 1 ? "" : "s"} (longest ${ms(longest)}); a 10 ms timer fired at most ${ms(bench.maxTimerDelay)} late. Idle baseline (3 s before, no layout running): ${bench.idle.longTasks} long task${bench.idle.longTasks === 1 ? "" : "s"}, timer at most ${ms(bench.idle.maxTimerDelay)} late. Goal: no long task over 50 ms — ${longest > 50 ? "missed" : "met"}.
`;

const docs = join(root, "docs", "benchmarks.md");
let body = existsSync(docs) ? readFileSync(docs, "utf8") : "";
const start = body.indexOf("## Layout");
if (start === -1) {
  body = body ? body.trimEnd() + "\n\n" + section : "# Benchmarks\n\n" + section;
} else {
  const next = body.indexOf("\n## ", start + 1);
  body = body.slice(0, start) + section + (next === -1 ? "" : body.slice(next + 1));
}
writeFileSync(docs, body);
process.stdout.write(section);
