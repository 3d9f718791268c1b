// Feed benchmark: folding a recorded 100,000-frame engine stream (both dialects) into the feed,
// and replaying a 5,000-event history as on attach, beside JSON.parse of the same frames (the
// floor). Built with the interface's own toolchain.
// Run from the repository root:  node bench/feed/run.mjs
// Writes the "Engine feed" section of docs/benchmarks.md (its raw-shell subsection is shell-run.mjs's);
// exits non-zero when the goal is missed.
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { publish } from "../docs.mjs";
import { engineStream } from "./stream.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const requireUi = createRequire(join(root, "ui", "package.json"));
const out = mkdtempSync(join(os.tmpdir(), "feed-bench-"));
const GOAL_RATIO = 3;

const vite = await import(requireUi.resolve("vite"));
await vite.build({
  configFile: false,
  logLevel: "error",
  // The store's module graph reaches the service address; nothing here calls it.
  define: { __KESTROW_SERVICE_URL__: JSON.stringify("http://127.0.0.1:8443"), __KESTROW_PROVIDER_SIGNIN__: "false", __KESTROW_VERSION__: JSON.stringify("bench") },
  build: { outDir: out, emptyOutDir: true, minify: true, lib: { entry: join(here, "entry.ts"), formats: ["es"], fileName: "feed" } },
});
const { applyStoredBatch, emptyFeed } = await import(pathToFileURL(join(out, "feed.mjs")).href);

const N = 100_000;
const HISTORY = 5_000;
const frames = engineStream(N);
const history = frames.slice(0, HISTORY);

function floor(list) {
  let n = 0;
  for (const text of list) n += JSON.parse(text).seq > 0 ? 1 : 0;
  return n;
}
// The terminal gathers a channel's stored events for one displayed frame (16 ms) and hands them
// to the feed store together: at 1,000 frames a second, about 16 a batch.
const LIVE_BATCH = 16;

/**
 * What the terminal does with frames: parse each, drop what is already applied (the channel's
 * cursor), and hand the accepted events to the feed store `batch` at a time (0: all at once).
 */
function fold(list, live, batch) {
  let feed = { ...emptyFeed("bench"), live };
  let cursor = 0;
  let pending = [];
  for (const text of list) {
    const frame = JSON.parse(text);
    if (frame.seq <= cursor) continue;
    cursor = frame.seq;
    pending.push({ seq: frame.seq, event: frame.e });
    if (pending.length === batch) {
      feed = applyStoredBatch(feed, pending, 0);
      pending = [];
    }
  }
  feed = applyStoredBatch(feed, pending, 0);
  return { tree: feed.items, status: feed.status };
}

function best(fn, runs = 5) {
  let min = Infinity;
  let result;
  for (let r = 0; r < runs; r++) {
    const t0 = performance.now();
    result = fn();
    min = Math.min(min, performance.now() - t0);
  }
  return { ms: min, result };
}

const streamFloor = best(() => floor(frames));
const stream = best(() => fold(frames, true, LIVE_BATCH));
const single = best(() => fold(frames, true, 1), 3);
const replayFloor = best(() => floor(history), 20);
const replay = best(() => fold(history, false, 0), 20);
const met = stream.ms <= GOAL_RATIO * streamFloor.ms && replay.ms <= GOAL_RATIO * replayFloor.ms;
const rate = (n, ms) => Math.round(n / (ms / 1000)).toLocaleString("en-GB");
const mb = frames.reduce((s, t) => s + t.length, 0) / 1048576;
const load = os.loadavg().map((l) => l.toFixed(1)).join(" / ");
const section = [
  "## Engine feed",
  "",
  `\`node bench/feed/run.mjs\`, ${new Date().toISOString().slice(0, 10)}: Node ${process.version}, ${os.cpus()[0]?.model ?? "CPU"} with ${os.cpus().length} cores, load average ${load} (the machine is shared). A recorded agent-channel stream of ${N.toLocaleString("en-GB")} event frames (${mb.toFixed(1)} MB; message-dialect turns with tool calls, nested sub-agent work and token progress, item-dialect turns with deltas and streamed command output, meters, checklists) handed to the feed store (${stream.result.tree.length.toLocaleString("en-GB")} items, the feed's cap; the status line, tracker, background jobs and restore phase with them); each frame parsed and checked against the resume cursor, and the events handed over ${LIVE_BATCH} at a time, as the terminal gathers them for one displayed frame (16 ms at 1,000 frames a second). The attach replay is the first ${HISTORY.toLocaleString("en-GB")} frames of the same stream, folded as one batch. Best of five (twenty for the replay).`,
  "",
  "| What | Time | Frames per second | Against `JSON.parse` of the same frames |",
  "|---|---:|---:|---:|",
  `| \`JSON.parse\` of ${N.toLocaleString("en-GB")} frames (floor) | ${streamFloor.ms.toFixed(0)} ms | ${rate(N, streamFloor.ms)} | 1.0× |`,
  `| live stream, ${LIVE_BATCH} events a batch | ${stream.ms.toFixed(0)} ms | ${rate(N, stream.ms)} | ${(stream.ms / streamFloor.ms).toFixed(1)}× |`,
  `| live stream, one event at a time (for comparison) | ${single.ms.toFixed(0)} ms | ${rate(N, single.ms)} | ${(single.ms / streamFloor.ms).toFixed(1)}× |`,
  `| \`JSON.parse\` of ${HISTORY.toLocaleString("en-GB")} frames (floor) | ${replayFloor.ms.toFixed(1)} ms | ${rate(HISTORY, replayFloor.ms)} | 1.0× |`,
  `| replay on attach folded | ${replay.ms.toFixed(1)} ms | ${rate(HISTORY, replay.ms)} | ${(replay.ms / replayFloor.ms).toFixed(1)}× |`,
  "",
  `Goal: both within ${GOAL_RATIO}× of \`JSON.parse\` — ${met ? "met" : "missed"}.`,
  "",
  "Events nearly always touch the newest items, so the fold looks for the item an event changes from the end of the feed. Within a batch each list and item along a changed path is copied once and then changed in place (a streamed answer's deltas grow one item many times); outside it nothing the caller holds is changed, and items an event does not touch keep their identity, so the views skip them. That is why the terminal gathers a channel's stored events for one displayed frame before handing them to the store: one at a time, each event copies the feed's top-level list of up to 2,000 items (the second row).",
  "",
  "",
].join("\n");
publish("## Engine feed", section);
rmSync(out, { recursive: true, force: true });
if (!met) process.exitCode = 1;
