// The measuring page for the console half: the real run console, fed by a stand-in service inside
// the page. The event stream first replays a run whose live stage holds 10,000 transcript items,
// then carries on at 1,000 events a second while the page thread's long tasks and frames are watched.
import "@kestrow/ui/shell/theme.css";

declare global {
  interface Window {
    consoleBench?: unknown;
  }
}

const RUN = "run-bench-console";
const ITEMS = 10_000;
const RATE = 1_000; // events per second
const FEED_SECONDS = 8;

const encoder = new TextEncoder();
let nextId = 0;
const frame = (type: string, data: object) => `id: ${++nextId}\nevent: ${type}\ndata: ${JSON.stringify(data)}\n\n`;

/** One conversation turn of the live stage: user, streamed answer, a tool call and its result. */
function* turn(n: number, deltas: number, outputs: number): Generator<string> {
  const step_id = "step-1";
  yield frame("conv.user", { step_id, turn: n, text: `Carry on with part ${n} of the change.` });
  for (let d = 0; d < deltas; d++) yield frame("conv.delta", { step_id, turn: n, delta: d === 0 ? `Turn ${n}: ` : "checking the next file, " });
  yield frame("conv.done", { step_id, turn: n, latency_ms: 900, cost_usd: 0.002 });
  yield frame("tool.use", { step_id, tool_id: `t${n}`, name: "Bash", input: { command: `go test ./services/part${n}/...` } });
  yield frame("tool.result", { tool_id: `t${n}`, output: `ok  \tservices/part${n}\t0.41s\n`, is_error: false });
  for (let d = 0; d < outputs; d++) yield frame("step.output", { step_id, delta: `Part ${n} checked. ` });
}

const history: string[] = [frame("step.started", { step_id: "step-0", action: "plan", action_label: "Plan" })];
history.push(frame("step.completed", { step_id: "step-0", status: "completed", latency_ms: 4000, cost_usd: 0.01 }));
history.push(frame("step.started", { step_id: "step-1", action: "build", action_label: "Build" }));
// Three items per turn (user, answer, tool); output goes to the stage's output text.
let turns = 0;
while (turns * 3 < ITEMS) for (const f of turn(++turns, 3, turns % 100 === 0 ? 1 : 0)) history.push(f);
const live = (function* () {
  for (;;) yield* turn(++turns, 40, 4);
})();

let feedStream: ReadableStreamDefaultController<Uint8Array> | null = null;
const step = (idx: number, action: string, status: string | null) => ({ idx, action, action_label: action[0]!.toUpperCase() + action.slice(1), routed_to: idx === 1 ? "go-code-reviewer" : "", model_id: null, status, latency_ms: null, tokens: null });
const answers: Record<string, () => Response> = {
  [`/v1/runs/${RUN}`]: () => Response.json({ run_id: RUN, status: "running", current_node: "build", flow_id: null, route_template_id: null, composite_score: null, approvals: [] }),
  [`/v1/runs/${RUN}/trace`]: () => Response.json({ run_id: RUN, steps: [step(0, "plan", "completed"), step(1, "build", "running"), step(2, "review", null)] }),
  [`/v1/runs/${RUN}/artifacts`]: () => Response.json({ run_id: RUN, artifacts: [], produced: 0, expected: 3 }),
  [`/v1/runs/${RUN}/events`]: () =>
    new Response(
      new ReadableStream<Uint8Array>({
        start(controller) {
          feedStream = controller;
          controller.enqueue(encoder.encode(history.join("")));
        },
      }),
      { status: 200, headers: { "Content-Type": "text/event-stream" } },
    ),
};
globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const answer = answers[new URL(new Request(input, init).url).pathname];
  return answer ? answer() : new Response("{}", { status: 404, headers: { "Content-Type": "application/json" } });
};

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
const frames = (n: number) => new Promise<void>((done) => {
  const tick = () => (--n <= 0 ? done() : requestAnimationFrame(tick));
  requestAnimationFrame(tick);
});

async function run() {
  // The app's modules are loaded after the stand-in service is in place.
  const [{ createElement: h }, { createRoot }, { QueryClient, QueryClientProvider }, { MemoryRouter, Route, Routes }, session, console_] = await Promise.all([
    import("react"),
    import("react-dom/client"),
    import("@tanstack/react-query"),
    import("react-router"),
    import("@kestrow/ui/core/session"),
    import("@kestrow/ui/runs/AgentConsoleScreen"),
  ]);
  session.setAccessToken("bench-token");
  session.setActiveWorkspace("ws-bench");

  const longTasks: Array<{ start: number; duration: number }> = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: false });

  const host = document.getElementById("root")!;
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const opened = performance.now();
  createRoot(host).render(
    h(QueryClientProvider, { client: cache }, h(MemoryRouter, { initialEntries: [`/runs/${RUN}`] }, h(Routes, null, h(Route, { path: "/runs/:runId", element: h(console_.default) })))),
  );
  const pane = () => document.querySelector<HTMLElement>("[data-testid=transcript-pane]");
  const shows = (n: number) => !!pane()?.textContent?.includes(`Carry on with part ${n} of the change.`);
  for (let waited = 0; !shows(turns); waited += 20) {
    if (waited % 5000 === 0) console.log(`waiting for the replayed run (${document.querySelectorAll(".stage__item").length} rows drawn)`);
    await sleep(20);
  }
  await frames(2);
  const firstShown = performance.now() - opened;
  const startup = longTasks.splice(0);
  const rows = document.querySelectorAll(".stage__item").length;
  await sleep(1000);
  longTasks.length = 0;

  // The live feed: every 4 ms, the events owed at 1,000 a second, each enqueued as it would arrive.
  const frameTimes: number[] = [];
  let watching = true;
  const watch = (t: number) => {
    frameTimes.push(t);
    if (watching) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  const started = performance.now();
  let sent = 0;
  while (performance.now() - started < FEED_SECONDS * 1000) {
    const owed = Math.floor(((performance.now() - started) / 1000) * RATE);
    while (sent < owed) {
      feedStream!.enqueue(encoder.encode(live.next().value!));
      sent++;
    }
    await sleep(4);
  }
  const fed = performance.now() - started;
  await sleep(500);
  watching = false;
  const gaps = frameTimes.slice(1).map((t, i) => t - frameTimes[i]!);
  const p = pane()!;
  const atEnd = p.scrollHeight - p.scrollTop - p.clientHeight < 80;
  return {
    items: ITEMS,
    rows,
    firstShown,
    startupLongest: Math.max(0, ...startup.map((t) => t.duration)),
    events: sent,
    seconds: fed / 1000,
    longTasks: longTasks.length,
    longest: Math.max(0, ...longTasks.map((t) => t.duration)),
    frames: frameTimes.length,
    fps: frameTimes.length / ((frameTimes[frameTimes.length - 1]! - frameTimes[0]!) / 1000),
    longestFrame: Math.max(0, ...gaps),
    atEnd,
  };
}

run().then(
  (result) => (window.consoleBench = result),
  (error: unknown) => (window.consoleBench = { error: String(error instanceof Error ? (error.stack ?? error.message) : error) }),
);
