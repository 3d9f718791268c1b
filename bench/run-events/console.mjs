// The console half of the run-event benchmark: the real run console in Debian's Chromium (production
// build), opened on a run whose live stage holds 10,000 transcript items and then fed 1,000 events
// a second; reports the page thread's long tasks and frames. Used by run.mjs.
import { copyFileSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const ui = join(root, "ui");
const requireUi = createRequire(join(ui, "package.json"));
const progress = (what) => process.stderr.write(`[bench] ${what}\n`);

/** Builds the measuring page, runs it in Chromium and returns its figures and the browser's version. */
export async function measureConsole(chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium") {
  const site = mkdtempSync(join(os.tmpdir(), "console-bench-"));
  symlinkSync(join(ui, "node_modules"), join(site, "node_modules"));
  copyFileSync(join(here, "console-page.tsx"), join(site, "page.tsx"));
  writeFileSync(
    join(site, "index.html"),
    '<!doctype html><html class="dark"><body style="margin:0"><div id="root" style="height:100vh;display:flex;flex-direction:column"></div><script type="module" src="./page.tsx"></script></body></html>',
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
    define: {
      __KESTROW_SERVICE_URL__: JSON.stringify("http://127.0.0.1:8443"),
      __KESTROW_PROVIDER_SIGNIN__: "false",
      __KESTROW_VERSION__: JSON.stringify("bench"),
    },
    build: { outDir: join(site, "dist"), emptyOutDir: true, chunkSizeWarningLimit: 8192, minify: !process.env.CONSOLE_BENCH_PROFILE },
    preview: { host: "127.0.0.1", port: 0 },
  };
  let server;
  let browser;
  try {
    progress("building the console page");
    await vite.build(config);
    server = await vite.preview(config);
    const { chromium } = requireUi("playwright-core");
    browser = await launchChromium(chromium, chromiumPath);
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    const version = await browser.version();
    progress(`measuring the console in Chromium ${version}`);
    page.on("pageerror", (e) => progress(`page: ${e.message}`));
    page.on("console", (m) => progress(`page: ${m.text()}`));
    await page.goto(server.resolvedUrls.local[0]);
    if (process.env.CONSOLE_BENCH_PROFILE) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Profiler.enable");
      await new Promise((r) => setTimeout(r, 6000));
      await cdp.send("Profiler.start");
      await new Promise((r) => setTimeout(r, 5000));
      const { profile } = await cdp.send("Profiler.stop");
      (await import("node:fs")).writeFileSync(process.env.CONSOLE_BENCH_PROFILE, JSON.stringify(profile));
    }
    if (process.env.CONSOLE_BENCH_TRACE) {
      // A timeline of the fed phase (layout, style, scripts), for chrome://tracing or the profiler's panel.
      await new Promise((r) => setTimeout(r, 6000));
      await browser.startTracing(page, { path: process.env.CONSOLE_BENCH_TRACE, categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
      await new Promise((r) => setTimeout(r, 4000));
      await browser.stopTracing();
    }
    await page.waitForFunction(() => window.consoleBench !== undefined, null, { timeout: Number(process.env.CONSOLE_BENCH_TIMEOUT ?? 600_000), polling: 500 });
    const result = await page.evaluate(() => window.consoleBench);
    if (result.error) throw new Error(result.error);
    return { ...result, version };
  } finally {
    await browser?.close();
    await server?.close();
    rmSync(site, { recursive: true, force: true });
  }
}
