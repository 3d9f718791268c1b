// Lays out the bench graphs through the interface's layout client (its worker), counts the edge
// crossings of each answer, and draws the 300-node flowchart from source with the real view beside
// mermaid drawing the same source. Watches the page thread for long tasks while our side runs.
// Results land on window.__layoutBench.
import mermaid from "mermaid";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { requestLayout } from "@kestrow/ui/content/diagrams/layout/client";
import { countCrossings, type Box, type LayoutAnswer, type LayoutRequest } from "@kestrow/ui/content/diagrams/layout/layered";
import FlowGraphView from "@kestrow/ui/content/diagrams/flowchart/FlowGraphView";
import { parseFlowchart } from "@kestrow/ui/content/diagrams/flowchart/model";
import { erd, flowchart, flowchartSource, renamed } from "./graphs";

const now = () => performance.now();
const layout = () => document.body.offsetHeight;
const RUNS = 3;

function crossings(req: LayoutRequest, answer: LayoutAnswer): number {
  const boxes: Record<string, Box> = {};
  for (const n of req.nodes) {
    const p = answer.nodes[n.id];
    if (p) boxes[n.id] = { ...p, width: n.width, height: n.height };
  }
  return countCrossings(boxes, req.edges);
}

/** Parse, layout in the worker and the drawing on screen, with the view the chat uses. */
async function drawOurs(source: string): Promise<number> {
  const host = document.body.appendChild(document.createElement("div"));
  const root = createRoot(host);
  const t = now();
  const model = parseFlowchart(source);
  if (!model) throw new Error("the flowchart source did not parse");
  root.render(createElement(FlowGraphView, { source, model, variant: "inline", onOpen: () => undefined }));
  while (!host.querySelector('.hcx-flowf-drawing[aria-busy="false"]')) await new Promise((r) => setTimeout(r, 1));
  layout();
  const took = now() - t;
  root.unmount();
  host.remove();
  return took;
}

let mermaidIds = 0;
/** Parse, layout and SVG by mermaid, put on screen. */
async function drawMermaid(source: string): Promise<number> {
  const host = document.body.appendChild(document.createElement("div"));
  const t = now();
  const { svg } = await mermaid.render(`bench${++mermaidIds}`, source);
  host.innerHTML = svg;
  layout();
  const took = now() - t;
  host.remove();
  return took;
}

const stats = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)]!, max: s[s.length - 1]! };
};

async function main() {
  mermaid.initialize({ startOnLoad: false, securityLevel: "strict", flowchart: { htmlLabels: false }, maxEdges: 10_000, maxTextSize: 1_000_000 });
  // Long tasks and late timers are kept with their times and counted only inside the windows our
  // side ran in: entries arrive late, and mermaid's own tasks (on this thread) must not count.
  const tasks: Array<{ start: number; duration: number }> = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) tasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: false });
  // A heartbeat on the page thread: how late does a 10 ms timer fire while layouts run?
  const gaps: Array<{ start: number; late: number }> = [];
  let last = now();
  const heartbeat = setInterval(() => {
    const t = now();
    gaps.push({ start: last, late: t - last - 10 });
    last = t;
  }, 10);
  const windows: Array<[number, number]> = [];
  let opened = 0;
  const watch = () => (opened = now());
  const unwatch = () => windows.push([opened, now()]);
  // Whole inside one of windows[from..to).
  const inside = (start: number, end: number, from: number, to: number) => windows.slice(from, to).some(([a, b]) => start >= a && end <= b);
  await requestLayout(erd(5)); // start the worker and the engine
  // Three idle seconds first: what the page thread does with no layout running.
  watch();
  await new Promise((resolve) => setTimeout(resolve, 3000));
  unwatch();

  // Drawn from source, both sides in turn; mermaid works on the page thread, so it is not watched.
  // Mermaid's layout fails on some nested graphs: the first seed it can draw is the one compared.
  let seed = 2100;
  let tries = 0;
  for (;;) {
    try {
      await drawMermaid(flowchartSource(flowchart(300, seed)));
      break;
    } catch (e) {
      if (++tries === 12) throw new Error(`mermaid drew none of ${tries} nested 300-node flowcharts: ${String(e)}`);
      seed++;
    }
  }
  console.log(`mermaid draws seed ${seed}`);
  const ours: number[] = [];
  const theirs: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const source = flowchartSource(renamed(flowchart(300, seed), `d${i}`));
    watch();
    ours.push(await drawOurs(source));
    unwatch();
    theirs.push(await drawMermaid(source));
    console.log(`drawn from source: ours ${ours[i]!.toFixed(0)} ms, mermaid ${theirs[i]!.toFixed(0)} ms`);
  }

  watch();
  const cases: Array<[string, LayoutRequest]> = [
    ["ERD, 10 tables", erd(10)],
    ["ERD, 50 tables", erd(50)],
    ["ERD, 200 tables", erd(200)],
    ["flowchart, 50 nodes", flowchart(50)],
    ["flowchart, 300 nodes", flowchart(300)],
  ];
  const results = [];
  for (const [name, request] of cases) {
    const times: number[] = [];
    let count = 0;
    for (let i = 0; i < RUNS; i++) {
      // The first run asks for the graph as generated (its crossings are compared with the count
      // from before); the others for renamed copies.
      const asked = i === 0 ? request : renamed(request, `r${i}`);
      const t = now();
      const answer = await requestLayout(asked);
      times.push(now() - t);
      if (i === 0) count = crossings(asked, answer);
    }
    results.push({ name, ...stats(times), crossings: count });
    console.log(`${name}: ${times.map((t) => t.toFixed(0)).join(" / ")} ms, ${count} crossings`);
  }

  unwatch();
  await new Promise((resolve) => setTimeout(resolve, 100)); // the last long-task entries
  clearInterval(heartbeat);
  const ran = windows.length;
  const longTasks = tasks.filter((e) => inside(e.start, e.start + e.duration, 1, ran)).map((e) => e.duration);
  const maxTimerDelay = Math.max(0, ...gaps.filter((g) => inside(g.start, g.start + g.late + 10, 1, ran)).map((g) => g.late));
  const idle = {
    longTasks: tasks.filter((e) => inside(e.start, e.start + e.duration, 0, 1)).length,
    maxTimerDelay: Math.max(0, ...gaps.filter((g) => inside(g.start, g.start + g.late + 10, 0, 1)).map((g) => g.late)),
  };
  (window as unknown as { __layoutBench: unknown }).__layoutBench = {
    results,
    drawn: { ours: stats(ours), mermaid: stats(theirs), seed, skipped: tries },
    longTasks,
    maxTimerDelay,
    idle,
    inWorker: typeof Worker !== "undefined",
  };
}

main().catch((e: unknown) => {
  (window as unknown as { __layoutBench: unknown }).__layoutBench = { error: String((e as Error)?.stack ?? e) };
});
