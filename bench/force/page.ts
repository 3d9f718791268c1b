// Times the views' force simulation on the seeded vault and atlas (given on window.__forceInput),
// then runs the live loop (one step and one drawing per display frame) on a 1280 × 800 canvas
// right after the warm-up, counting frames. Results land on window.__forceBench.
import { ScreenPoints } from "../../ui/agents/knowledge/batchedPaths";
import { atlasLabels, drawAtlas, prepareAtlas } from "../../ui/agents/knowledge/drawAtlas";
import { drawVault, prepareVault, vaultLabels } from "../../ui/agents/knowledge/drawVault";
import { NoteStamps } from "../../ui/agents/knowledge/noteStamps";
import type { Frame } from "../../ui/agents/knowledge/ForceCanvas";
import type { AgentAtlasDoc, KnowledgeGraph } from "../../ui/agents/knowledge/records";
import { ATLAS, VAULT, atlasRadius, createSimulation, degrees, fit, resolveLinks, step, vaultRadius, warmUp, type Simulation, type View } from "../../ui/agents/knowledge/simulation";
import { CanvasGrid } from "../../ui/agents/knowledge/canvasGrid";
import { CanvasStart, SETTLE_FRAMES, WARM_UP_FRAMES } from "../../ui/agents/knowledge/warmUpFrames";
import { neighbourhood, vaultGrid, type Grid } from "../../ui/agents/knowledge/vaultRules";

declare global {
  interface Window {
    __forceInput?: { vault: KnowledgeGraph; atlas: AgentAtlasDoc };
    __forceBench?: unknown;
  }
}

const W = 1280;
const H = 800;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs: number[], p: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

function vaultSim(v: KnowledgeGraph): Simulation {
  const ids = v.notes.map((n) => n.id);
  const links = resolveLinks(ids, v.links as [string, string][]);
  const deg = degrees(ids.length, links);
  return createSimulation(v.notes.map((n, i) => vaultRadius(n.hub, deg[i])), links, VAULT);
}

function atlasSim(a: AgentAtlasDoc): Simulation {
  const ids = a.nodes.map((n) => n.id);
  const largest = Math.max(1, ...a.nodes.map((n) => n.files));
  return createSimulation(a.nodes.map((n) => atlasRadius(n.files, largest)), resolveLinks(ids, a.edges.map((e) => [e.a, e.b] as [string, string])), ATLAS);
}

function timeSteps(make: () => Simulation) {
  // Timer resolution in the page is coarse (0.1 ms): each figure is a batch of steps divided by its size.
  const warmUps: number[] = [];
  const perStep: number[] = [];
  for (let run = 0; run < 5; run++) {
    const sim = make();
    let t = performance.now();
    warmUp(sim);
    warmUps.push(performance.now() - t);
    t = performance.now();
    for (let i = 0; i < 600; i++) step(sim);
    perStep.push((performance.now() - t) / 600);
  }
  const sim = make();
  return { bodies: sim.bodies.length, links: sim.links.length, warmUp: median(warmUps), stepMedian: median(perStep), stepWorst: Math.max(...perStep) };
}

type Frames = { fps: number; workMedian: number; workP95: number; longFrames: number; firstDrawing?: number };

function stage(): CanvasRenderingContext2D {
  const canvas = document.getElementById("stage") as HTMLCanvasElement;
  canvas.width = W * 2;
  canvas.height = H * 2;
  const ctx = canvas.getContext("2d")!;
  ctx.setTransform(2, 0, 0, 2, 0, 0);
  return ctx;
}

const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

/**
 * As the live canvas runs: the warm-up spread over the first frames, the canvas cleared and
 * nothing drawn; at its end the view fitted, the grid shown and the drawing prepared; a few more
 * empty frames; then one step and one drawing per frame, which are measured.
 */
async function liveLoop(sim: Simulation, draw: (f: Frame) => void, seconds: number, prepare: (f: Frame) => void, grid?: (v: View) => Grid | null): Promise<Frames> {
  const ctx = stage();
  const started = performance.now();
  const background = new CanvasGrid(ctx.canvas);
  const start = new CanvasStart(sim);
  let view = fit(sim.bodies, W, H, sim.constants);
  const frame = (): Frame => ({ ctx, sim, view, width: W, height: H, hover: -1, selected: 0 });
  while (!start.ready) {
    start.frame(() => {
      view = fit(sim.bodies, W, H, sim.constants);
      background.show(grid?.(view) ?? null);
      prepare(frame());
    });
    ctx.clearRect(0, 0, W, H);
    await nextFrame();
  }
  let firstDrawing = 0;
  const frames = await frameLoop(() => {
    step(sim);
    background.show(grid?.(view) ?? null);
    ctx.clearRect(0, 0, W, H);
    draw(frame());
    firstDrawing ||= performance.now() - started;
  }, seconds);
  return { ...frames, firstDrawing };
}

/** The floor of this machine: the same canvas cleared every frame with one small square drawn on it. */
function bareLoop(seconds: number): Promise<Frames> {
  const ctx = stage();
  let x = 0;
  return frameLoop(() => {
    ctx.clearRect(0, 0, W, H);
    ctx.fillStyle = "#5fa0d8";
    ctx.fillRect((x = (x + 3) % W), H / 2, 6, 6);
  }, seconds);
}

function frameLoop(frame: () => void, seconds: number): Promise<Frames> {
  const work: number[] = [];
  const stamps: number[] = [];
  return new Promise((done) => {
    const start = performance.now();
    const tick = (now: number) => {
      stamps.push(now);
      const t = performance.now();
      frame();
      work.push(performance.now() - t);
      if (now - start < seconds * 1000) requestAnimationFrame(tick);
      else {
        const gaps = stamps.slice(1).map((s, i) => s - stamps[i]);
        done({ fps: (stamps.length - 1) / ((stamps.at(-1)! - stamps[0]) / 1000), workMedian: median(work), workP95: pct(work, 0.95), longFrames: gaps.filter((g) => g > 1000 / 60 * 1.5).length });
      }
    };
    requestAnimationFrame(tick);
  });
}

async function main() {
  const input = window.__forceInput!;
  const { vault, atlas } = input;
  const steps = { vault: timeSteps(() => vaultSim(vault)), atlas: timeSteps(() => atlasSim(atlas)) };
  const vs = vaultSim(vault);
  const vaultScene = { hubs: vault.notes.map((n) => n.hub), labels: vaultLabels(vault.notes.map((n) => n.title)), points: new ScreenPoints(), stamps: new NoteStamps(), matches: null, near: (f: number) => neighbourhood(f, vs.links) };
  const vaultFrames = await liveLoop(vs, (f) => drawVault(f, vaultScene), 4, (f) => prepareVault(f, vaultScene), (v) => vaultGrid(v, W, H));
  const as = atlasSim(atlas);
  const atlasScene = { colours: atlas.nodes.map(() => "#71BEFD"), labels: atlasLabels(atlas.nodes.map((n) => n.id)), points: new ScreenPoints(), near: (f: number) => neighbourhood(f, as.links) };
  const atlasFrames = await liveLoop(as, (f) => drawAtlas(f, atlasScene), 4, (f) => prepareAtlas(f, atlasScene));
  const bare = await bareLoop(4);
  window.__forceBench = { steps, warmUpFrames: WARM_UP_FRAMES, settleFrames: SETTLE_FRAMES, frames: { vault: vaultFrames, atlas: atlasFrames, bare } };
}

const wait = (): void => {
  if (window.__forceInput) main().catch((e: Error) => (window.__forceBench = { error: String(e.stack ?? e) }));
  else setTimeout(wait, 20);
};
wait();
