// Lays out synthetic ERDs and flowcharts through the interface's layout client (the worker) and
// watches the page thread for long tasks meanwhile. Results land on window.__layoutBench.
import { requestLayout } from "../../ui/content/diagrams/layout/client";
import type { LayoutRequest } from "../../ui/content/diagrams/layout/layered";

function rng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

function erd(tables: number): LayoutRequest {
  const r = rng(tables);
  const nodes = Array.from({ length: tables }, (_, i) => ({ id: `T${i}`, width: 246, height: 42 + 29 * (3 + Math.floor(r() * 10)) }));
  const edges = [];
  for (let i = 1; i < tables; i++) edges.push({ source: `T${i}`, target: `T${Math.floor(r() * i)}` });
  for (let i = 0; i < tables / 3; i++) edges.push({ source: `T${Math.floor(r() * tables)}`, target: `T${Math.floor(r() * tables)}` });
  return { kind: "plain", nodes, edges, fixed: {}, direction: "RIGHT", nodeSpacing: 38, layerSpacing: 140 };
}

function flowchart(count: number): LayoutRequest {
  const r = rng(count * 7);
  const groups = Array.from({ length: Math.max(1, Math.floor(count / 25)) }, (_, i) => ({ id: `g${i}`, parent: i > 0 && r() < 0.3 ? `g${Math.floor(r() * i)}` : null }));
  const nodes = Array.from({ length: count }, (_, i) => ({
    id: `N${i}`,
    width: 110 + Math.floor(r() * 120),
    height: 38,
    group: r() < 0.6 ? groups[Math.floor(r() * groups.length)]!.id : null,
  }));
  const edges = [];
  for (let i = 1; i < count; i++) edges.push({ source: `N${Math.floor(r() * i)}`, target: `N${i}` });
  for (let i = 0; i < count / 5; i++) edges.push({ source: `N${Math.floor(r() * count)}`, target: `N${Math.floor(r() * count)}` });
  return { kind: "nested", nodes, groups, edges, direction: "DOWN" };
}

const cases: Array<[string, LayoutRequest]> = [
  ["ERD, 10 tables", erd(10)],
  ["ERD, 50 tables", erd(50)],
  ["ERD, 200 tables", erd(200)],
  ["flowchart, 50 nodes", flowchart(50)],
  ["flowchart, 300 nodes", flowchart(300)],
];

async function main() {
  const longTasks: number[] = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longTasks.push(e.duration);
  }).observe({ type: "longtask", buffered: false });
  // A heartbeat on the page thread: how late does a 10 ms timer fire while layouts run?
  let maxGap = 0;
  let last = performance.now();
  const heartbeat = setInterval(() => {
    const now = performance.now();
    maxGap = Math.max(maxGap, now - last - 10);
    last = now;
  }, 10);
  await requestLayout(erd(5)); // start the worker and the engine
  // Three idle seconds first: what the page thread does with no layout running.
  maxGap = 0;
  last = performance.now();
  longTasks.length = 0;
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const idle = { longTasks: longTasks.splice(0).length, maxTimerDelay: maxGap };
  maxGap = 0;
  last = performance.now();
  const results = [];
  for (const [name, request] of cases) {
    const times: number[] = [];
    for (let i = 0; i < 3; i++) {
      const t0 = performance.now();
      await requestLayout(request);
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    results.push({ name, median: times[1]!, max: times[2]! });
  }
  clearInterval(heartbeat);
  (window as unknown as { __layoutBench: unknown }).__layoutBench = {
    results,
    longTasks,
    maxTimerDelay: maxGap,
    idle,
    inWorker: typeof Worker !== "undefined",
  };
}

main().catch((e: unknown) => {
  (window as unknown as { __layoutBench: unknown }).__layoutBench = { error: String(e) };
});
