// The raw-shell half of the feed benchmark: a 50 MB file `cat` in a session's real shell, through
// the devservice's attach channel into the interface's terminal emulator in Debian's Chromium
// (production build), timed from the command's Enter to the frame that shows the end marker,
// with the page thread's long tasks and frames meanwhile. The floor: the same `cat` read by a bare
// socket in the same page, nothing parsed or drawn. Used by shell-run.mjs.
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createSession, signInByApi, startService } from "./shell-service.mjs";
import { launchChromium } from "../browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const requireUi = createRequire(join(root, "ui", "package.json"));
const progress = (what) => process.stderr.write(`[bench] ${what}\n`);

export const FILE_BYTES = 50 * 1024 * 1024;
// Printable lines of 76 characters (base64 of random bytes), cut to exactly FILE_BYTES.
const MAKE = `head -c ${(FILE_BYTES / 4) * 3} /dev/urandom | base64 | head -c ${FILE_BYTES} > shell-bench.txt; echo made-$((6*7))`;
// The markers are worked out by the shell, so the echoed command line never matches them.
const MADE = "made-42";
const CAT = "cat shell-bench.txt; echo shell-bench-end-$((6*7))";
const END = "shell-bench-end-42";
export const RUNS = 3;
const WAIT_MS = Number(process.env.SHELL_BENCH_TIMEOUT ?? 600_000);

async function visible(locator, timeout = 30_000) {
  await locator.first().waitFor({ state: "visible", timeout });
}

/** Starts a session from the terminal's picker, as an operator does, and opens its raw shell. */
async function openRawShell(page, feature) {
  await page.getByRole("button", { name: "New session" }).click();
  const picker = page.getByRole("dialog", { name: "New session" });
  await visible(picker.getByText("step 1 of 3"));
  await picker.getByRole("region", { name: "new · project" }).getByRole("button").first().click();
  await visible(picker.getByText("step 2 of 3"));
  await picker.getByRole("textbox").fill(`Epic ${feature}`);
  await picker.getByRole("textbox").press("Enter");
  await visible(picker.getByText("step 3 of 3"));
  await picker.getByRole("textbox").fill(feature);
  await picker.getByRole("textbox").press("Enter");
  await picker.waitFor({ state: "detached", timeout: 60_000 });
  await visible(page.locator('footer[aria-label="session status"]').getByText("connected", { exact: true }));
  await page.getByRole("button", { name: "Show raw terminal" }).click();
  await visible(page.locator(".term-raw:not([hidden]) .xterm-rows"));
  await page.locator(".term-raw:not([hidden]) .xterm").click();
}

/** Types `command` into the focused terminal and resolves with the probe's figures once `marker` shows. */
async function timeTyped(page, slug, command, marker) {
  await page.keyboard.type(command);
  await page.evaluate(({ slug, marker }) => window.shellBench.armCommand(slug, marker), { slug, marker });
  await page.keyboard.press("Enter");
  return await withTimeout(
    page.evaluate(() => window.shellBench.timed()),
    `"${command}" did not finish in the terminal`,
  );
}

function withTimeout(promise, what) {
  let timer;
  const limit = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`${what} within ${WAIT_MS / 1000} s`)), WAIT_MS)));
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** Runs both measurements on `port`; returns their figures and the browser's version. */
export async function measureShell(port, chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium") {
  const service = await startService(root, port);
  let browser;
  try {
    const email = `shell-bench.${Date.now().toString(36)}@kestrow.test`;
    const { token, sub } = await signInByApi(service.base, email);
    const { chromium } = requireUi("playwright-core");
    browser = await launchChromium(chromium, chromiumPath, ["--disable-gpu"]);
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    const version = await browser.version();
    const pageErrors = [];
    page.on("pageerror", (e) => pageErrors.push(e.message));
    page.on("console", (m) => m.type() === "error" && pageErrors.push(m.text()));
    await page.addInitScript({ path: join(here, "shell-probe.js") });

    await page.goto(`${service.base}/terms`);
    await page.evaluate(
      ({ token, sub, email }) => {
        localStorage.setItem("halcyr_auth", JSON.stringify({ accessToken: token, activeWorkspaceId: "new" }));
        localStorage.setItem("halcyr_user", JSON.stringify({ sub, email, name: "", role: "", focus: [], onboarded: true }));
      },
      { token, sub, email },
    );
    await page.goto(`${service.base}/terminal`);
    const slug = `bench-${Date.now().toString(36)}`;
    progress(`starting session ${slug} in Chromium ${version}`);
    await openRawShell(page, slug);
    const workspace = await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")).activeWorkspaceId);

    progress("making the 50 MB file in the session's worktree");
    await timeTyped(page, slug, MAKE, MADE);
    // A moment for the service and the browser to settle after the write.
    await new Promise((r) => setTimeout(r, 1000));
    // SHELL_BENCH_TRACE=file.json: a timeline of the page during the first cat (scripts, style,
    // layout, paint), for the browser's performance panel.
    const trace = process.env.SHELL_BENCH_TRACE;
    const terminal = [];
    for (let run = 1; run <= RUNS; run++) {
      progress(`cat of the file into the terminal (${run} of ${RUNS})`);
      if (trace && run === 1) await browser.startTracing(page, { path: trace, categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "disabled-by-default-devtools.timeline.frame", "v8.execute"] });
      terminal.push(await timeTyped(page, slug, CAT, END));
      if (trace && run === 1) await browser.stopTracing();
      // The terminal clears, so the next run's marker is not already on the screen.
      await timeTyped(page, slug, "clear; echo cleared-$((6*7))", "cleared-42");
    }
    if (pageErrors.length) throw new Error(`the page reported errors: ${pageErrors.join("; ")}`);

    // The floor: a session of its own, never opened in the interface, read by a bare socket.
    const floorSlug = `${slug}-floor`;
    await createSession(service.base, token, workspace, floorSlug);
    progress("cat of the same file read by a bare socket (floor)");
    const floor = await withTimeout(
      page.evaluate((args) => window.shellBench.timeBareSocket(args), {
        base: service.base,
        slug: floorSlug,
        workspace,
        token,
        prepare: MAKE,
        ready: MADE,
        command: CAT,
        marker: END,
        runs: RUNS,
      }),
      "the bare socket's cat did not finish",
    );
    return { terminal, floor, version };
  } finally {
    await browser?.close();
    await service.stop();
  }
}
