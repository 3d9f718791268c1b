import { describe, expect, it } from "vitest";
import { deviceStroke, ScreenPoints } from "./batchedPaths";
import { drawVault, prepareVault, vaultLabels } from "./drawVault";
import { NoteStamps } from "./noteStamps";
import { VAULT, createSimulation, toScreen, type LinkPair, type View } from "./simulation";
import { neighbourhood } from "./vaultRules";

/** A 2D context that records the calls that cost raster work, with the alpha each was made at. */
function recorder() {
  const calls: Array<[string, unknown[], number]> = [];
  const ctx = {
    globalAlpha: 1,
    fillStyle: "",
    strokeStyle: "",
    lineWidth: 1,
    font: "",
    textAlign: "",
    textBaseline: "",
    getTransform: () => ({ a: 1 }),
    setTransform: () => {},
    setLineDash: () => {},
    beginPath: () => {},
    moveTo: () => {},
    lineTo: () => {},
    arc: () => {},
    fillRect: () => {},
  } as Record<string, unknown>;
  for (const name of ["fill", "stroke", "fillText", "drawImage"]) ctx[name] = (...args: unknown[]) => void calls.push([name, args, ctx.globalAlpha as number]);
  return { ctx: ctx as unknown as CanvasRenderingContext2D, count: (name: string) => calls.filter(([n]) => n === name).length, calls };
}

const VIEW: View = { scale: 0.5, tx: 0, ty: 0 };

function frameOf(notes: number, hubEvery: number, opts: { hover?: number; matches?: boolean[] | null; view?: View } = {}) {
  const links: LinkPair[] = Array.from({ length: notes - 1 }, (_, i) => [i, i + 1] as const);
  const sim = createSimulation(Array.from({ length: notes }, () => 4), links, VAULT);
  const titles = Array.from({ length: notes }, (_, i) => (i === 0 ? "<b>An unusually long title that is cut</b>" : `note ${i}`));
  const rec = recorder();
  const stamps: HTMLCanvasElement[] = [];
  const makeCanvas = (size: number) => {
    const canvas = { width: size, height: size, getContext: () => recorder().ctx } as unknown as HTMLCanvasElement;
    stamps.push(canvas);
    return canvas;
  };
  drawVault(
    { ctx: rec.ctx, sim, view: opts.view ?? VIEW, width: 4000, height: 4000, hover: opts.hover ?? -1, selected: -1 },
    {
      hubs: titles.map((_, i) => i % hubEvery === 0),
      labels: vaultLabels(titles),
      matches: opts.matches ?? null,
      near: (f) => neighbourhood(f, links),
      points: new ScreenPoints(),
      stamps: new NoteStamps(makeCanvas),
    },
  );
  const stamped = rec.calls.filter(([n, args]) => n === "drawImage" && stamps.includes(args[0] as HTMLCanvasElement));
  return { ...rec, sim, stamps, stamped };
}

describe("prepareVault", () => {
  it.each([0.5, 1.3, 2.4])("paints every stamp the first drawing needs beforehand (scale %s): the drawing paints none", (scale) => {
    const radii = [3.4, 4, 6, 7.2, 9.5, 3.4];
    const sim = createSimulation(radii, [[0, 1]], VAULT);
    const painted: number[] = [];
    const makeCanvas = (size: number) => {
      painted.push(size);
      return { width: size, height: size, getContext: () => recorder().ctx } as unknown as HTMLCanvasElement;
    };
    const scene = {
      hubs: radii.map((_, i) => i === 2),
      labels: vaultLabels(radii.map((_, i) => `note ${i}`)),
      matches: null,
      near: () => new Set<number>(),
      points: new ScreenPoints(),
      stamps: new NoteStamps(makeCanvas),
    };
    const frame = { ctx: recorder().ctx, sim, view: { scale, tx: 0, ty: 0 }, width: 800, height: 600, hover: -1, selected: -1 };
    prepareVault(frame, scene);
    const before = painted.length;
    expect(before).toBeGreaterThan(1);
    drawVault(frame, scene);
    expect(painted).toHaveLength(before);
  });
});

describe("drawVault", () => {
  it("stamps every note from a bitmap painted once per look, filling no circle per frame", () => {
    const large = frameOf(400, 5);
    expect(large.stamps).toHaveLength(2); // hubs and the others: one radius here
    expect(large.stamped).toHaveLength(400);
    expect(large.count("fill")).toBe(0);
  });

  it("stamps the notes outside a focus dimmed", () => {
    const { stamped } = frameOf(50, 5, { hover: 10 });
    const alphas = stamped.map(([, , alpha]) => alpha);
    expect(alphas.slice(9, 12)).toEqual([1, 1, 1]); // the hovered note and its two neighbours
    expect(alphas.filter((a) => a === 1)).toHaveLength(3);
    expect(alphas.every((a) => a <= 0.3 || a === 1)).toBe(true);
  });

  it("draws every visible title as cut text, and none for notes too faint to label", () => {
    const shown = frameOf(30, 5);
    const texts = shown.calls.filter(([n]) => n === "fillText").map(([, a]) => a[0]);
    expect(texts).toHaveLength(30);
    expect(texts[0]).toBe("<b>An unusually long titl…");
    const filtered = frameOf(30, 5, { matches: Array.from({ length: 30 }, (_, i) => i < 3) });
    expect(filtered.count("fillText")).toBe(3);
  });
});

describe("deviceStroke", () => {
  it.each([
    // width, ratio → drawn width and opacity (the same ink: width × opacity in device pixels)
    { width: 0.6, ratio: 2, drawn: 0.5, opacity: 0.36 },
    { width: 0.6, ratio: 1, drawn: 0.6, opacity: 0.3 }, // already under a pixel: as asked
    { width: 1, ratio: 2, drawn: 1, opacity: 0.3 }, // two pixels wide: as asked
    { width: 1, ratio: 1, drawn: 1, opacity: 0.3 }, // exactly one pixel
    { width: 0.6, ratio: 1.5, drawn: 0.6, opacity: 0.3 }, // 0.9 px
    { width: 1, ratio: 1.25, drawn: 0.8, opacity: 0.375 },
    { width: 0.7, ratio: 2, drawn: 0.5, opacity: 0.42 },
    { width: 0.75, ratio: 2, drawn: 0.75, opacity: 0.3 }, // 1.5 px: as asked
  ])("a link $width wide at ratio $ratio is stroked $drawn wide at $opacity", ({ width, ratio, drawn, opacity }) => {
    const s = deviceStroke({ width, opacity: 0.3 }, ratio);
    expect(s.width).toBeCloseTo(drawn);
    expect(s.opacity).toBeCloseTo(opacity);
  });

  it("never raises the opacity past 1", () => {
    expect(deviceStroke({ width: 0.7, opacity: 0.9 }, 2)).toEqual({ width: 0.5, opacity: 1 });
  });
});

describe("ScreenPoints", () => {
  it("projects bodies as toScreen does", () => {
    const sim = createSimulation([3, 5, 7], [], VAULT);
    const at = new ScreenPoints();
    const view = { scale: 1.3, tx: 12, ty: -7 };
    at.project(sim.bodies, view, 800, 600);
    sim.bodies.forEach((b, i) => {
      const [x, y] = toScreen(view, b.x, b.y, 800, 600);
      expect([at.xs[i], at.ys[i], at.rs[i]]).toEqual([x, y, b.r]);
    });
  });
});
