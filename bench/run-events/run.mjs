// Run-event benchmark: decoding and folding a recorded 100,000-event stream into the transcript,
// beside JSON.parse of the same payloads (the floor). Built with the interface's own toolchain.
// Then the console half (console.mjs): the run console in Chromium, fed 1,000 events a second.
// Run from the repository root:  node bench/run-events/run.mjs  (needs Chromium, or CHROMIUM=path)
// Writes the "Run events" section of docs/benchmarks.md.
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { measureConsole } from "./console.mjs";
import { publish } from "../docs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const requireUi = createRequire(join(root, "ui", "package.json"));
const out = mkdtempSync(join(os.tmpdir(), "run-events-bench-"));

const vite = await import(requireUi.resolve("vite"));
await vite.build({
  configFile: false,
  logLevel: "error",
  build: { outDir: out, emptyOutDir: true, minify: true, lib: { entry: join(here, "entry.ts"), formats: ["es"], fileName: "fold" } },
});
const { RunEventDecoder, applyRunEvent, emptyTranscript } = await import(pathToFileURL(join(out, "fold.mjs")).href);

// A believable run: 40 stages, each started, streaming output and conversation deltas, tool
// calls with results, and completed; deltas are most of the traffic, as in real runs.
const N = 100_000;
const events = [];
let id = 0;
for (let stage = 0; events.length < N - 1; stage++) {
  const step = `step-${stage}`;
  const push = (type, data) => events.length < N - 1 && events.push({ id: ++id, type, data });
  push("step.started", { step_id: step, action: `act-${stage}`, action_label: `Stage ${stage}` });
  for (let turn = 1; turn <= 3; turn++) {
    push("conv.user", { step_id: step, turn, text: "Carry on with the next part of the change." });
    for (let d = 0; d < 200; d++) push("conv.delta", { step_id: step, turn, delta: "word ".repeat(3) });
    push("conv.done", { step_id: step, turn, latency_ms: 900, cost_usd: 0.002 });
    push("tool.use", { step_id: step, tool_id: `t${stage}-${turn}`, name: "Bash", input: { command: "go test ./..." } });
    push("tool.result", { tool_id: `t${stage}-${turn}`, output: "ok  \tservices/runs\t0.41s\n".repeat(4), is_error: false });
  }
  for (let d = 0; d < 1800; d++) push("step.output", { step_id: step, delta: "Output text of the stage. " });
  push("step.completed", { step_id: step, status: "completed", latency_ms: 12000, cost_usd: 0.03 });
}
events.push({ id: ++id, type: "run.completed", data: { status: "completed", final_quality_score: 0.91 } });
const payloads = events.map((e) => JSON.stringify(e.data));
const wire = new TextEncoder().encode(events.map((e, i) => `id: ${e.id}\nevent: ${e.type}\ndata: ${payloads[i]}\n\n`).join(""));
// Network-sized chunks.
const chunks = [];
for (let at = 0; at < wire.length; at += 16 * 1024) chunks.push(wire.subarray(at, at + 16 * 1024));

function floor() {
  let n = 0;
  for (const p of payloads) n += JSON.parse(p) ? 1 : 0;
  return n;
}
function decodeAndFold() {
  const decoder = new RunEventDecoder();
  let t = emptyTranscript;
  for (const chunk of chunks) for (const e of decoder.push(chunk)) t = applyRunEvent(t, e);
  for (const e of decoder.end()) t = applyRunEvent(t, e);
  return t;
}
function foldOnly(parsed) {
  let t = emptyTranscript;
  for (const e of parsed) t = applyRunEvent(t, e);
  return t;
}
const parsed = events.map((e, i) => ({ type: e.type, id: e.id, data: JSON.parse(payloads[i]) }));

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

const f = best(floor);
const whole = best(decodeAndFold);
const fold = best(() => foldOnly(parsed));
const items = whole.result.items.length;
if (items !== fold.result.items.length) throw new Error("decoded and parsed folds disagree");
const c = await measureConsole();
const rate = (ms) => Math.round(N / (ms / 1000)).toLocaleString("en-GB");
const load = os.loadavg().map((l) => l.toFixed(1)).join(" / ");
const section = [
  "## Run events",
  "",
  `\`node bench/run-events/run.mjs\`, ${new Date().toISOString().slice(0, 10)}: Node ${process.version}, ${os.cpus()[0]?.model ?? "CPU"} with ${os.cpus().length} cores, load average ${load} (the machine is shared). A recorded stream of ${N.toLocaleString("en-GB")} events (${(wire.length / 1048576).toFixed(1)} MB in 16 KB chunks, mostly deltas) folded into ${items.toLocaleString("en-GB")} transcript items; best of five.`,
  "",
  "| What | Time | Events per second | Against the floor |",
  "|---|---:|---:|---:|",
  `| \`JSON.parse\` of every payload (floor) | ${f.ms.toFixed(0)} ms | ${rate(f.ms)} | 1.0× |`,
  `| fold of parsed events (\`applyRunEvent\`) | ${fold.ms.toFixed(0)} ms | ${rate(fold.ms)} | ${(fold.ms / f.ms).toFixed(1)}× |`,
  `| bytes → decode, frame, accept, fold | ${whole.ms.toFixed(0)} ms | ${rate(whole.ms)} | ${(whole.ms / f.ms).toFixed(1)}× |`,
  "",
  `Goal: at least 50,000 events/s and within 3× the floor — ${N / (fold.ms / 1000) >= 50_000 && fold.ms <= 3 * f.ms ? "met" : "missed"} by the fold.`,
  "",
  `The console half (\`bench/run-events/console.mjs\`): the run console itself in Chromium ${c.version} (headless, production build), its stream served inside the page. The stream replays a run whose live stage holds ${c.items.toLocaleString("en-GB")} transcript items, then carries on at 1,000 events a second (answer deltas, output, tool calls) for ${c.seconds.toFixed(1)} s (${c.events.toLocaleString("en-GB")} events); long tasks come from the Long Tasks API, frames from \`requestAnimationFrame\`.`,
  "",
  "| What | Figure |",
  "|---|---:|",
  `| replayed run on screen (stream opened to its last row drawn) | ${c.firstShown.toFixed(0)} ms |`,
  `| longest task while replaying | ${c.startupLongest.toFixed(0)} ms |`,
  `| rows drawn for the ${c.items.toLocaleString("en-GB")}-item stage | ${c.rows} |`,
  `| long tasks (over 50 ms) while fed | ${c.longTasks} |`,
  `| longest task while fed | ${c.longest.toFixed(0)} ms |`,
  `| frames while fed | ${c.fps.toFixed(1)} per second, longest gap ${c.longestFrame.toFixed(0)} ms |`,
  `| pane still following the end when the feed stops | ${c.atEnd ? "yes" : "no"} |`,
  "",
  `Goal: no task over 50 ms while fed, the pane still following — ${c.longest <= 50 && c.atEnd ? "met" : "missed"}.`,
  "",
  "The fold keeps items in a structure-sharing list (the last item apart, full blocks of 32 in a tree) and keys in a log shared along one line of versions, so a delta copies nothing but the item it changes. The console receives the folded transcript at most once per displayed frame (connection changes at once), draws only the rows near the visible part of the stage and redraws only the rows whose items changed; it follows the end by scrolling at the start of the next frame, where the frame's own layout is read, instead of forcing a layout after each change. A long growing paragraph of output is parsed in pieces cached by their text, so a tick parses only its last piece. What remains per frame is linear in the transcript (grouping by step, the row heights), a few milliseconds at 10,000 items.",
  "",
  "",
].join("\n");
publish("## Run events", section);
rmSync(out, { recursive: true, force: true });
