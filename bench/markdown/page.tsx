// The measuring page: runs in Chromium, draws with the real view, reports numbers as JSON.
import { marked } from "marked";
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { createBlockCache, prepareText, splitBlocks } from "@kestrow/ui/content/blocks";
import { drawBlock, MarkdownRich } from "@kestrow/ui/content/MarkdownRich";
// @ts-expect-error plain JS module shared with the node side
import { answer } from "./corpus.mjs";

const now = () => performance.now();
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)]!;
const layout = () => document.body.offsetHeight;
const nextTask = () => new Promise((done) => setTimeout(done, 0));

async function coldView(text: string) {
  const host = document.body.appendChild(document.createElement("div"));
  const root = createRoot(host);
  const t = now();
  flushSync(() => root.render(createElement(MarkdownRich, { text })));
  layout();
  const first = now() - t;
  // Until nothing near the view waits: the blocks further down stay text until the reader nears them.
  while (host.querySelector(".md-rich[aria-busy]")) await nextTask();
  layout();
  const all = now() - t;
  const waiting = host.querySelectorAll(".md-pending").length;
  const blocks = host.querySelector(".md-rich")!.children.length;
  root.unmount();
  host.remove();
  return { first, all, waiting, blocks };
}

function markedView(text: string) {
  const host = document.body.appendChild(document.createElement("div"));
  const t = now();
  host.innerHTML = marked.parse(text) as string;
  layout();
  const took = now() - t;
  host.remove();
  return took;
}

async function run() {
  const BIG = 200 * 1024;
  await coldView(answer(BIG, 1));
  console.log("cold views");
  const cold = [];
  for (let i = 0; i < 5; i++) cold.push(await coldView(answer(BIG, 100 + i)));
  console.log("pipeline");
  const pipeline = [];
  for (let i = 0; i < 5; i++) {
    const text = answer(BIG, 300 + i);
    const t = now();
    for (const block of splitBlocks(prepareText(text))) drawBlock(block);
    pipeline.push(now() - t);
  }
  const big = answer(BIG, 200);
  markedView(big);
  const markedBig = [0, 1, 2, 3, 4].map(() => markedView(big));

  // Reveal a 20 KB answer token by token, as the thread does every 30 ms.
  const small = answer(20 * 1024, 11);
  const tokens: string[] = small.match(/^\s+|\S+\s*/g) ?? [];
  const prefixes: string[] = [];
  let acc = "";
  for (const token of tokens) prefixes.push((acc += token));
  const host = document.body.appendChild(document.createElement("div"));
  const root = createRoot(host);
  const markedHost = document.body.appendChild(document.createElement("div"));
  const ticks: number[] = [];
  const pipeTicks: number[] = [];
  const markedTicks: number[] = [];
  const cache = createBlockCache(drawBlock);
  // The first half is revealed untimed (every 20th tick); then every 8th tick of the second
  // half is timed, right after the tick before it, as a running reveal leaves the view.
  const half = Math.floor(prefixes.length / 2);
  const show = (text: string) => {
    flushSync(() => root.render(createElement(MarkdownRich, { text })));
    layout();
    splitBlocks(prepareText(text)).forEach(cache);
  };
  for (let i = 0; i < half; i += 20) show(prefixes[i]!);
  console.log("ticks");
  for (let i = half; i < prefixes.length; i += 8) {
    show(prefixes[i - 1]!);
    const text = prefixes[i]!;
    let t = now();
    splitBlocks(prepareText(text)).forEach(cache);
    pipeTicks.push(now() - t);
    t = now();
    flushSync(() => root.render(createElement(MarkdownRich, { text })));
    layout();
    ticks.push(now() - t);
    t = now();
    markedHost.innerHTML = marked.parse(text) as string;
    layout();
    markedTicks.push(now() - t);
  }
  root.unmount();
  return {
    bigKb: Math.round(big.length / 1024),
    smallKb: Math.round(small.length / 1024),
    firstSlice: median(cold.map((c) => c.first)),
    allDrawn: median(cold.map((c) => c.all)),
    waiting: median(cold.map((c) => c.waiting)),
    blocks: median(cold.map((c) => c.blocks)),
    pipeline: median(pipeline),
    markedBig: median(markedBig),
    ticks: prefixes.length,
    measuredTicks: ticks.length,
    tick: { median: median(ticks), p95: p95(ticks) },
    pipeTick: { median: median(pipeTicks), p95: p95(pipeTicks) },
    markedTick: { median: median(markedTicks), p95: p95(markedTicks) },
  };
}

run().then(
  (result) => ((window as unknown as { benchResult: unknown }).benchResult = result),
  (error) => ((window as unknown as { benchResult: unknown }).benchResult = { error: String(error?.stack ?? error) }),
);
