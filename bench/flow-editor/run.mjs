// Frame times while dragging a card in the real graph editor (Chromium, production build) for
// flows of 100 and 300 nodes, and the time to route every connection of the 300-node flow.
// Writes the "Flow editor" section of docs/benchmarks.md; exits non-zero when a goal is missed.
import { copyFileSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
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
const progress = (what) => process.stderr.write(`[bench] ${what}\n`);
const STEPS = 120;
const FRAME_MS = 1000 / 60;

const site = mkdtempSync(join(os.tmpdir(), "flow-editor-bench-"));
symlinkSync(join(ui, "node_modules"), join(site, "node_modules"));
copyFileSync(join(here, "page.tsx"), join(site, "page.tsx"));
writeFileSync(join(site, "index.html"), '<!doctype html><html class="dark"><body style="margin:0"><div id="root" style="height:100vh;display:flex;flex-direction:column"></div><script type="module" src="./page.tsx"></script></body></html>');
const vite = await import(requireUi.resolve("vite"));
const { default: react } = await import(requireUi.resolve("@vitejs/plugin-react"));
const config = {
  root: site,
  configFile: false,
  logLevel: "error",
  plugins: [react()],
  resolve: { alias: { "@kestrow/ui": ui } },
  define: { __KESTROW_SERVICE_URL__: JSON.stringify("http://127.0.0.1:8443"), __KESTROW_PROVIDER_SIGNIN__: "false", __KESTROW_VERSION__: JSON.stringify("bench") },
  build: { outDir: join(site, "dist"), emptyOutDir: true, chunkSizeWarningLimit: 8192 },
  preview: { host: "127.0.0.1", port: 0 },
};

/**
 * Drags step 12 across the canvas from inside the page, one pointer move per displayed frame (as
 * a hand does; no round trip to the driver between moves); returns the frame gaps and the time
 * each move's handling took.
 */
async function dragFrames(page, n) {
  await page.goto(`${base}?n=${n}`);
  await page.waitForFunction(() => document.querySelectorAll("[data-node-id]").length > 0);
  await page.waitForTimeout(500);
  return page.evaluate(async (steps) => {
    const card = document.querySelector('[data-node-id="s12"] .node-card__cap');
    const canvas = document.querySelector('[data-testid="flow-canvas"]');
    const r = card.getBoundingClientRect();
    const at = (i) => ({ bubbles: true, cancelable: true, pointerId: 1, isPrimary: true, button: 0, clientX: r.x + 10 + i * 3, clientY: r.y + 5 + i * 2 });
    card.dispatchEvent(new PointerEvent("pointerdown", at(0)));
    const gaps = [];
    const handling = [];
    await new Promise((done) => {
      let i = 0;
      let last = performance.now();
      const tick = (now) => {
        gaps.push(now - last);
        last = now;
        i += 1;
        const t0 = performance.now();
        canvas.dispatchEvent(new PointerEvent("pointermove", at(i)));
        handling.push(performance.now() - t0);
        if (i < steps) requestAnimationFrame(tick);
        else done();
      };
      requestAnimationFrame(tick);
    });
    canvas.dispatchEvent(new PointerEvent("pointerup", at(steps)));
    return { gaps: gaps.slice(1), handling, moved: document.querySelector('[data-node-id="s12"]').style.left };
  }, STEPS);
}

let server;
let browser;
let base;
const results = {};
try {
  progress("building the editor page");
  await vite.build(config);
  server = await vite.preview(config);
  base = server.resolvedUrls.local[0];
  const { chromium } = requireUi("playwright-core");
  browser = await launchChromium(chromium, process.env.CHROMIUM ?? "/usr/bin/chromium");
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on("pageerror", (e) => progress(`page: ${e.message}`));
  results.version = await browser.version();
  for (const n of [100, 300]) {
    progress(`dragging in a ${n}-node flow`);
    // FLOW_BENCH_TRACE=file.json records a timeline of the 100-node drag.
    const trace = n === 100 && process.env.FLOW_BENCH_TRACE;
    if (trace) await browser.startTracing(page, { path: trace, categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame"] });
    const { gaps, handling, moved } = await dragFrames(page, n);
    if (trace) await browser.stopTracing();
    progress(`drops at ${gaps.map((g, i) => (g > FRAME_MS * 1.5 ? i + ":" + Math.round(g) : "")).filter(Boolean)}`);
    const sorted = [...gaps].sort((a, b) => a - b);
    const work = [...handling].sort((a, b) => a - b);
    results[n] = {
      frames: gaps.length,
      handling: work[Math.floor(work.length / 2)],
      dropped: gaps.filter((g) => g > FRAME_MS * 1.5).length,
      median: sorted[Math.floor(sorted.length / 2)],
      worst: sorted.at(-1),
      moved,
      routing: await page.evaluate(() => window.editorBench),
    };
  }
} finally {
  await browser?.close();
  await server?.close();
  rmSync(site, { recursive: true, force: true });
}

const r100 = results[100];
const r300 = results[300];
const dropsMet = r100.dropped === 0;
const routingMet = r300.routing.routingMs < 16;
const f = (v) => v.toFixed(1);
const section = [
  "## Flow editor",
  "",
  `\`bench/flow-editor\`: the graph editor itself in Chromium ${results.version} (headless, production build) on generated flows (steps in columns of ten, each fed from above and from the left), one card dragged ${STEPS} steps by pointer events sent from inside the page, one per displayed frame; \"handling one move\" is the median time of dispatching a move (the editor's handler and React's render of it); frame gaps from \`requestAnimationFrame\`, a frame counted dropped when its gap passes 1.5 × 16.7 ms. Routing: every connection of the flow routed once (what one drag step redraws), median of 60.`,
  "",
  "| Flow | Frames | Dropped | Median gap | Worst gap | Handling one move | Routing all connections |",
  "|---|---:|---:|---:|---:|---:|---:|",
  ...[r100, r300].map((r, k) => `| ${k === 0 ? 100 : 300} nodes (${r.routing.edges} connections) | ${r.frames} | ${r.dropped} | ${f(r.median)} ms | ${f(r.worst)} ms | ${f(r.handling)} ms | ${r.routing.routingMs.toFixed(2)} ms |`),
  "",
  `Goals: no dropped frame at 60 Hz for 100 nodes — ${dropsMet ? "met" : "missed"}; routing a 300-node flow under 16 ms per drag step — ${routingMet ? "met" : "missed"}.`,
  "",
  "A drag step changes one node: the cards are memoised on plain values with handlers that stay the same object, and each connection keeps its route and its elements from one drawing to the next until one of its cards moves or resizes (`useConnectionViews`), so a step routes and builds only the moving card's connections and React passes over the rest; building all of them anew each step allocated enough to stop the page for a minor garbage collection every five frames or so (21 collections over a drag before, 4 after). Each card and remove button is a stacking context of its own, so a step repaints the card that moved and replays the others (painting fell from about 2.4 to 1.5 ms a step). The travelling dots are drawn on a layer of their own above the cards: each moving dot used to repaint the connections' layer, cards included, every frame, and pausing them during a gesture repainted every card once as the drag began; on their own layer they keep travelling during a drag and repaint nothing else. Earlier rounds, on the same machine: 31, then 9, then 1 to 2 dropped frames of 119 at 100 nodes, and 6 to 28 at 300 nodes. On 2026-12-16 (third round), two causes were found and removed. The empty-slot chips (+ model, + review) were dashed pills, and a dashed rounded border cost the software rasteriser as much as the rest of a card (re-rastering the whole 100-node canvas took 27 to 36 ms, 17 to 19 ms with those borders solid); they are now untinted with a fainter solid border. And the first card moved after the editor opened repainted every card (about 10 ms at 100 nodes), an effect of the opening fit on a canvas that only clipped its overflow; the canvas now also contains its paint. Over ten runs with both, the 100-node drag dropped 0, 0, 0, 1, 0, 1, 2, 0, 1 and 1 frames (the same day, five runs before them: 1, 7, 2, 0 and 0), at 300 nodes 3, 0, 2, 3, 2, 2, 3, 2, 5 and 4. What is left: a frame now and then around the twentieth and the hundredth step (where the dragged card starts to pass over other cards), and one in the first frames in some runs. A machine this small also runs the browser's own work beside the page: in some runs a renderer of the browser's own interface was busy for about a second and a half around the start of a drag (kept out of the measurement only in part by \`bench/browser.mjs\`; switching its preloading off made the runs worse). Lifting the dragged card's connections onto the dots' layer during a drag cut the raster of a step but added as much compositing, and drew no fewer dropped frames. So the goal is met in some runs and missed in others: it is not met yet.",
  "",
  "",
].join("\n");
publish("## Flow editor", section);
if (!dropsMet || !routingMet) process.exitCode = 1;
