// Rich-text benchmark: render time of a 200 KB answer and the cost of one typed-out reveal
// tick on a 20 KB answer, with `marked` rendering the same text as the baseline, both drawn
// into the page of a real Chromium (production build).
// Run from the repository root:  node bench/markdown/run.mjs
// Needs Chromium (/usr/bin/chromium, or CHROMIUM=path). Writes the "Rich text" section of
// docs/benchmarks.md, and exits non-zero when a goal is missed.
import { mkdtempSync, rmSync, symlinkSync, writeFileSync, copyFileSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { publish } from "../docs.mjs";
import { launchChromium } from "../browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const ui = join(root, "ui");
const requireUi = createRequire(join(ui, "package.json"));
const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const progress = (what) => process.stderr.write(`[bench] ${what}\n`);
// Goals, against `marked` on the same text in the same run. The run exits non-zero when one is missed.
const FIRST_SCREEN_RATIO = 1.2;
const ALL_DRAWN_RATIO = 3;
const TICK_MS = 4;

// A throw-away site: the measuring page, built like the app (production React, minified).
const site = mkdtempSync(join(os.tmpdir(), "rich-bench-"));
symlinkSync(join(ui, "node_modules"), join(site, "node_modules"));
copyFileSync(join(here, "page.tsx"), join(site, "page.tsx"));
copyFileSync(join(here, "corpus.mjs"), join(site, "corpus.mjs"));
writeFileSync(
  join(site, "index.html"),
  '<!doctype html><html class="dark"><body><script type="module" src="./page.tsx"></script></body></html>',
);

const vite = await import(requireUi.resolve("vite"));
const { default: react } = await import(requireUi.resolve("@vitejs/plugin-react"));
const config = {
  root: site,
  configFile: false,
  logLevel: "error",
  plugins: [react()],
  // The page is copied out of the clone: it reaches the interface of this clone by this name.
  resolve: { alias: { "@kestrow/ui": ui } },
  server: { fs: { allow: [site, ui] } },
  build: { outDir: join(site, "dist"), emptyOutDir: true, chunkSizeWarningLimit: 8192 },
  preview: { host: "127.0.0.1", port: 0 },
};
let server;
let browser;
try {
  progress("building the measuring page");
  await vite.build(config);
  server = await vite.preview(config);
  const address = server.resolvedUrls.local[0];
  const { chromium } = requireUi("playwright-core");
  browser = await launchChromium(chromium, chromiumPath);
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  progress(`measuring in ${await browser.version()}`);
  page.on("console", (message) => progress(`page: ${message.text()}`));
  await page.goto(address);
  await page.waitForFunction(() => window.benchResult !== undefined, null, { timeout: 600_000, polling: 1000 });
  const r = await page.evaluate(() => window.benchResult);
  if (r.error) throw new Error(r.error);

  const ms = (x) => `${x.toFixed(1)} ms`;
  const ratio = (x) => `${(x / r.markedBig).toFixed(2)}× marked`;
  const goals = {
    firstSlice: r.firstSlice <= FIRST_SCREEN_RATIO * r.markedBig,
    allDrawn: r.allDrawn <= ALL_DRAWN_RATIO * r.markedBig,
    tick: r.tick.median < TICK_MS,
  };
  const verdict = (ok) => (ok ? "met" : "missed");
  const section = `## Rich text

\`node bench/markdown/run.mjs\`, ${new Date().toISOString().slice(0, 10)}: Chromium ${await browser.version()} (headless), production build, ${os.cpus()[0]?.model ?? "unknown cpu"} with ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(1)).join(" / ")} at the end of the run (the machine is shared, so the numbers move with the load).

Rich text = the rich-text view drawing into the page: payload, math and table rules, GFM and math parsing, sanitising, highlighting, TeX typesetting, glyphs, numeric columns, React, style and layout. Baseline = \`marked\` turning the same text into HTML set as \`innerHTML\` (no sanitising, highlighting or TeX), plus layout.

| measure | rich text | marked | goal |
|---|---:|---:|---|
| ${r.bigKb} KB answer, first slice on screen (median of 5) | ${ms(r.firstSlice)} (${ratio(r.firstSlice)}) | ${ms(r.markedBig)} | within ${FIRST_SCREEN_RATIO}× marked: ${verdict(goals.firstSlice)} |
| ${r.bigKb} KB answer, the whole answer on the page (nothing near the view left to draw) | ${ms(r.allDrawn)} (${ratio(r.allDrawn)}) | ${ms(r.markedBig)} | within ${ALL_DRAWN_RATIO}× marked: ${verdict(goals.allDrawn)} |
| ${r.bigKb} KB answer, pipeline alone (no React, no layout) | ${ms(r.pipeline)} | | |
| reveal tick on a ${r.smallKb} KB answer, median / p95 | ${ms(r.tick.median)} / ${ms(r.tick.p95)} | ${ms(r.markedTick.median)} / ${ms(r.markedTick.p95)} | under ${TICK_MS} ms: ${verdict(goals.tick)} |
| reveal tick, pipeline part only, median / p95 | ${ms(r.pipeTick.median)} / ${ms(r.pipeTick.p95)} | | |

Long texts (24 KB and more) are drawn in slices of about 40 ms: the first slice from the top, then the blocks that come within 1200 px of the view (${r.waiting} of the ${r.blocks} blocks of the 200 KB answer were still waiting as text, out of view, when it was on the page; they are drawn as the reader scrolls near them). Waiting blocks are plain text that finding and copying see, and the browser skips laying them out while they are out of view. The pipeline row is what drawing every block at once would cost before React and layout. A reveal tick redraws only the block still growing (the others come from the block cache); \`marked\` re-parses the whole prefix. Ticks: ${r.measuredTicks} one-token ticks spread over the second half of a ${r.ticks}-token reveal, each timed right after the tick before it.
`;
  publish("## Rich text", section);
  if (!Object.values(goals).every(Boolean)) process.exitCode = 1;
} finally {
  await browser?.close();
  await server?.close();
  rmSync(site, { recursive: true, force: true });
}
