#!/usr/bin/env node
// Writes the "Force layout" section of docs/benchmarks.md: the views' force simulation on the
// devservice's seeded 200-note vault and 30-agent atlas (step time, warm-up time) and the live
// canvas loop's frame rate in Chromium right after the warm-up.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { cpus, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { publish } from "../docs.mjs";
import { launchChromium } from "../browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const binary = process.env.KESTROW_DEVSERVICE ?? join(root, "build", "devservice", "halcyr-devservice");
const uiRequire = createRequire(join(root, "ui", "package.json"));
const { createServer } = await import(uiRequire.resolve("vite"));
const playwright = await import(uiRequire.resolve("@playwright/test"));
const chromium = playwright.chromium ?? playwright.default.chromium;

function startService() {
  return new Promise((ok, fail) => {
    const child = spawn(binary, ["--listen", "127.0.0.1:0", "--memory", "--test-controls"], { stdio: ["ignore", "pipe", "ignore"] });
    let buffered = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      buffered += chunk;
      const m = /halcyr-devservice listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(buffered);
      if (m) ok({ child, base: m[1] });
    });
    child.on("exit", (code) => fail(new Error(`${binary} exited with ${code} before listening`)));
  });
}

async function seeded() {
  const { child, base } = await startService();
  try {
    const json = async (path, init) => {
      const res = await fetch(base + path, init);
      if (!res.ok) throw new Error(`${path}: ${res.status}`);
      return res.status === 202 ? null : res.json();
    };
    const email = "bench@example.com";
    const post = (data) => ({ method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(data) });
    await json("/auth/request-code", post({ email }));
    const { mails } = await json(`/_dev/outbox?to=${encodeURIComponent(email)}`);
    const { access_token: token } = await json("/auth/verify-code", post({ email, code: mails.at(-1).code }));
    const auth = { headers: { Authorization: `Bearer ${token}` } };
    return { vault: await json("/v1/agents/architecture-lead/knowledge-graph", auth), atlas: await json("/v1/agents/atlas", auth) };
  } finally {
    child.kill("SIGTERM");
  }
}

const input = await seeded();
const server = await createServer({
  root: here,
  configFile: false,
  cacheDir: join(tmpdir(), "kestrow-force-bench-vite"),
  logLevel: "error",
  server: { host: "127.0.0.1", port: 0, fs: { allow: [root] } },
});
await server.listen();
const browser = await launchChromium(chromium, "/usr/bin/chromium", ["--disable-gpu"]);
let bench;
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 });
  page.on("pageerror", (e) => console.error("page:", e.message));
  await page.goto(`http://127.0.0.1:${server.httpServer.address().port}/index.html`);
  await page.evaluate((data) => (window.__forceInput = data), input);
  await page.waitForFunction(() => window.__forceBench !== undefined, null, { timeout: 300_000 });
  bench = await page.evaluate(() => window.__forceBench);
} finally {
  await browser.close();
  await server.close();
}
if (bench.error) throw new Error(bench.error);

const ms = (v) => `${v.toFixed(3)} ms`;
const row = (name, s, f) =>
  `| ${name} | ${s.bodies} / ${s.links} | ${ms(s.stepMedian)} | ${ms(s.stepWorst)} | ${s.warmUp.toFixed(1)} ms | ${f.firstDrawing.toFixed(0)} ms | ${f.fps.toFixed(1)} | ${f.workMedian.toFixed(2)} / ${f.workP95.toFixed(2)} ms | ${f.longFrames} |`;
const slowest = Math.min(bench.frames.vault.fps, bench.frames.atlas.fps);
const section = `## Force layout

\`bench/force/run.sh\` on ${cpus()[0]?.model ?? "unknown CPU"} (${cpus().length} cores), Chromium (headless, no GPU), ${new Date().toISOString().slice(0, 10)}.
The knowledge vault's and the agent atlas's simulation on the devservice's seeded data (the 200-note vault of architecture-lead, the atlas of every seeded agent). Step times: 5 runs of the warm-up and then 600 further steps timed together. Frames: 4 s of the live loop (one step and one drawing per display frame, labels included) on a 1280 × 800 canvas at device pixel ratio 2, from its first drawing. As in the views, the warm-up is spread over the canvas's first ${bench.warmUpFrames} frames, cleared and empty (a new canvas's first frames are several times slower than the rest while the browser sets up its buffers); at its end the view prepares its drawing (label sheet, note stamps, grid), and ${bench.settleFrames} more empty frames let the bitmaps and the grid's raster land. So the first drawing comes that much later: "first drawing" is the time from the canvas's start to it, all that included. A long frame is a gap over 25 ms.

| view | bodies / links | step (median of 5 runs) | step (worst run) | warm-up (its steps alone) | first drawing | frames per second | work per frame median / p95 | long frames |
|---|---:|---:|---:|---:|---:|---:|---:|---:|
${row("vault", bench.steps.vault, bench.frames.vault)}
${row("atlas", bench.steps.atlas, bench.frames.atlas)}

Baseline, the most any drawing reaches here: the same canvas (1280 × 800 at ratio 2) cleared every frame with one small square drawn on it holds ${bench.frames.bare.fps.toFixed(1)} frames per second (work per frame ${bench.frames.bare.workMedian.toFixed(2)} ms median, ${bench.frames.bare.longFrames} long frames).

Goal: the canvas holds 60 frames per second (59 or more, within a frame a second of it) — ${slowest >= 59 ? "met" : "missed"} (slowest view ${slowest.toFixed(1)} fps).
`;

publish("## Force layout", section);
if (slowest < 59) process.exitCode = 1;
