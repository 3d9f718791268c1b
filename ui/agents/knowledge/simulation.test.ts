import { describe, expect, it } from "vitest";
import {
  ATLAS,
  VAULT,
  atlasRadius,
  centreOn,
  createSimulation,
  fit,
  hitTest,
  movePress,
  releasePress,
  resolveLinks,
  startPress,
  step,
  toScreen,
  toWorld,
  vaultRadius,
  warmUp,
  wheelZoom,
  zoomAbout,
  type Body,
  type Press,
} from "./simulation";

const body = (x: number, y: number, r = 5): Body => ({ x, y, vx: 0, vy: 0, r, phase: 0 });

describe("links", () => {
  it("skips links whose ends are missing, self links and repeats", () => {
    const ids = ["a", "b", "c"];
    const links = resolveLinks(ids, [
      ["a", "b"],
      ["b", "a"],
      ["a", "gone"],
      ["gone", "c"],
      ["c", "c"],
      ["b", "c"],
      ["x", "y"],
    ]);
    expect(links).toEqual([
      [0, 1],
      [1, 2],
    ]);
  });

  it("runs a simulation with a link to a missing note without failing or producing NaN", () => {
    const links = resolveLinks(["a", "b"], [["a", "missing"], ["a", "b"]]);
    const sim = createSimulation([5, 5], links, VAULT);
    warmUp(sim);
    for (const b of sim.bodies) expect(Number.isFinite(b.x) && Number.isFinite(b.y)).toBe(true);
  });
});

describe("bodies", () => {
  it.each([
    [true, 0, 6],
    [false, 0, 3.4],
    [false, 4, 3.4 + 2.3 * 2],
    [true, 1, 6],
  ])("vault radius of hub=%s with %i links is %f", (hub, degree, r) => {
    expect(vaultRadius(hub, degree)).toBeCloseTo(r, 9);
  });

  it.each([
    [0, 0, 8],
    [50, 50, 24],
    [25, 100, 16],
    [3, 0, 8 + 16 * Math.sqrt(3)],
  ])("atlas radius of %i files with largest %i is %f", (files, largest, r) => {
    expect(atlasRadius(files, largest)).toBeCloseTo(r, 9);
  });

  it.each([
    ["vault", VAULT, [120, 173, 226]],
    ["atlas", ATLAS, [80, 127, 174]],
  ] as const)("%s bodies start on the golden-angle spiral", (_name, c, distances) => {
    const sim = createSimulation([1, 1, 1], [], c);
    sim.bodies.forEach((b, i) => {
      expect(Math.hypot(b.x, b.y)).toBeCloseTo(distances[i], 9);
      expect(Math.atan2(b.y, b.x)).toBeCloseTo(Math.atan2(Math.sin(i * 2.39996), Math.cos(i * 2.39996)), 9);
      expect(b.vx).toBe(0);
    });
  });
});

describe("forces", () => {
  it("pushes two bodies apart equally and oppositely", () => {
    const still = { ...VAULT, drift: () => [0, 0] as const, centrePull: 0 };
    const sim = createSimulation([1, 1], [], still);
    sim.bodies[0] = body(-10, 0);
    sim.bodies[1] = body(10, 0);
    step(sim);
    expect(sim.bodies[0].x).toBeLessThan(-10);
    expect(sim.bodies[1].x).toBeGreaterThan(10);
    expect(sim.bodies[0].vx + sim.bodies[1].vx).toBeCloseTo(0, 9);
    expect(sim.bodies[1].vx).toBeCloseTo(1500 / 400, 9);
  });

  it("pulls a stretched link together and keeps the dragged body still", () => {
    const sim = createSimulation([1, 1], [[0, 1]], ATLAS);
    sim.bodies[0] = body(-300, 0);
    sim.bodies[1] = body(300, 0);
    sim.dragged = 0;
    step(sim);
    expect(sim.bodies[0].x).toBe(-300);
    expect(sim.bodies[1].x).toBeLessThan(300);
  });

  it("bodies on the same point do not become NaN", () => {
    const sim = createSimulation([1, 1], [[0, 1]], VAULT);
    sim.bodies[0] = body(0, 0);
    sim.bodies[1] = body(0, 0);
    step(sim);
    for (const b of sim.bodies) expect(Number.isFinite(b.x)).toBe(true);
  });

  it("two notes closer than touching repel as if touching, instead of flinging each other away", () => {
    const still = { ...VAULT, drift: () => [0, 0] as const, centrePull: 0 };
    const sim = createSimulation([4, 4], [], still);
    sim.bodies[0] = body(0, 0, 4);
    sim.bodies[1] = body(0.1, 0, 4);
    step(sim);
    expect(sim.bodies[1].vx).toBeCloseTo(1500 / 64, 9);
    expect(sim.bodies[0].vx).toBeCloseTo(-1500 / 64, 9);
  });

  it.each([
    ["vault", VAULT, (hub: boolean, degree: number) => vaultRadius(hub, degree)],
    ["atlas", ATLAS, (_hub: boolean, degree: number) => atlasRadius(degree, 40)],
  ] as const)("a crowded %s settles and stays together", (_name, constants, radius) => {
    // 200 bodies, a few hubs and about 370 links, as a large vault has.
    const n = 200;
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const links: [number, number][] = [];
    for (let i = 1; i < n; i++) links.push([i, next() < 0.5 ? Math.floor(next() * 6) : Math.floor(next() * i)]);
    while (links.length < 370) {
      const a = Math.floor(next() * n);
      const b = Math.floor(next() * n);
      if (a !== b) links.push([a, b]);
    }
    const degree = new Array<number>(n).fill(0);
    for (const [a, b] of links) {
      degree[a]++;
      degree[b]++;
    }
    const sim = createSimulation(degree.map((d, i) => radius(i < 6, d)), links, constants);
    warmUp(sim);
    let farthest = 0;
    let lastMove = 0;
    for (let i = 0; i < 600; i++) {
      const before = sim.bodies.map((b) => [b.x, b.y] as const);
      step(sim);
      for (const b of sim.bodies) farthest = Math.max(farthest, Math.hypot(b.x, b.y));
      lastMove = sim.bodies.reduce((sum, b, k) => sum + Math.hypot(b.x - before[k]![0], b.y - before[k]![1]), 0) / n;
    }
    expect(farthest).toBeLessThan(1500);
    expect(lastMove).toBeLessThan(1);
  });

  it("settles a linked chain near the rest length", () => {
    const sim = createSimulation([5, 5], [[0, 1]], VAULT);
    warmUp(sim);
    for (let i = 0; i < 400; i++) step(sim);
    const [a, b] = sim.bodies;
    const d = Math.hypot(a.x - b.x, a.y - b.y);
    expect(d).toBeGreaterThan(96);
    expect(d).toBeLessThan(200);
  });
});

describe("view", () => {
  it.each([
    ["a wide spread is limited by the height", [body(-500, -250), body(500, 250)], 1220, 450, 0.5, VAULT],
    ["a tall spread is limited by the width", [body(-250, -500), body(250, 500)], 720, 1200, 1, VAULT],
    ["a small canvas keeps the least scale", [body(-1000, -1000), body(1000, 1000)], 400, 300, 0.4, VAULT],
    ["a single body counts as a spread of one", [body(30, 40)], 800, 600, 1.4, VAULT],
    ["the atlas's range", [body(-1000, 0), body(1000, 0)], 600, 600, 0.5, ATLAS],
  ] as const)("fit: %s", (_name, bodies, w, h, expected, c) => {
    const v = fit(bodies, w, h, c);
    expect(v.scale).toBeCloseTo(expected, 9);
    const xs = bodies.map((b) => b.x);
    const ys = bodies.map((b) => b.y);
    const [cx, cy] = toScreen(v, (Math.min(...xs) + Math.max(...xs)) / 2, (Math.min(...ys) + Math.max(...ys)) / 2, w, h);
    expect(cx).toBeCloseTo(w / 2, 9);
    expect(cy).toBeCloseTo(h / 2, 9);
  });

  it.each([
    ["in at a corner", { tx: 0, ty: 0, scale: 1 }, 1.12, 10, 20, 1.12],
    ["out at the centre", { tx: 40, ty: -30, scale: 1 }, 1 / 1.12, 400, 300, 1 / 1.12],
    ["clamped at the top", { tx: 5, ty: 5, scale: 2.3 }, 1.12, 700, 100, 2.4],
    ["clamped at the bottom", { tx: 5, ty: 5, scale: 0.31 }, 1 / 1.12, 0, 0, 0.3],
  ])("zoom %s keeps the world point under the pointer", (_name, view, factor, px, py, scale) => {
    const before = toWorld(view, px, py, 800, 600);
    const next = zoomAbout(view, factor, px, py, 800, 600, VAULT);
    expect(next.scale).toBeCloseTo(scale, 9);
    const after = toWorld(next, px, py, 800, 600);
    expect(after[0]).toBeCloseTo(before[0], 9);
    expect(after[1]).toBeCloseTo(before[1], 9);
  });

  it.each([
    [-100, VAULT, 1.12],
    [100, VAULT, 1 / 1.12],
    [-3, ATLAS, 1.1],
    [0, ATLAS, 1],
  ] as const)("wheel delta %i zooms by its factor", (deltaY, c, factor) => {
    expect(wheelZoom({ tx: 0, ty: 0, scale: 1 }, deltaY, 100, 100, 800, 600, c).scale).toBeCloseTo(factor, 9);
  });

  it("centres a body", () => {
    const v = centreOn({ tx: 99, ty: -7, scale: 1.5 }, body(40, -20));
    expect(toScreen(v, 40, -20, 800, 600)).toEqual([400, 300]);
  });

  it("hit tests the last drawn body first, within the scaled radius and padding", () => {
    const bodies = [body(0, 0, 10), body(5, 0, 10)];
    const view = { tx: 0, ty: 0, scale: 1 };
    expect(hitTest(bodies, view, 400 + 5, 300, 800, 600, VAULT)).toBe(1);
    expect(hitTest(bodies, view, 400 - 13.5, 300, 800, 600, VAULT)).toBe(0); // 10 × 1 + 4 from the first
    expect(hitTest(bodies, view, 400 - 14.5, 300, 800, 600, VAULT)).toBe(-1);
    // Zoomed out, the reach stops shrinking at 0.7 (vault) and 0.6 (atlas).
    const far = { tx: 0, ty: 0, scale: 0.3 };
    expect(hitTest([body(0, 0, 10)], far, 400 + 10.9, 300, 800, 600, VAULT)).toBe(0);
    expect(hitTest([body(0, 0, 10)], far, 400 + 11.1, 300, 800, 600, VAULT)).toBe(-1);
    expect(hitTest([body(0, 0, 10)], far, 400 + 10.9, 300, 800, 600, ATLAS)).toBe(0);
    expect(hitTest([body(0, 0, 10)], far, 400 + 11.1, 300, 800, 600, ATLAS)).toBe(-1);
  });
});

describe("press, drag and click", () => {
  const path = (press: Press, moves: [number, number][]) => moves.reduce((p, [x, y]) => movePress(p, x, y), press);

  it.each([
    ["a note moved 3 px is selected", 2, [[3, 0]], { kind: "select", body: 2 }],
    ["a note moved 10 px is dragged, not selected", 2, [[10, 0]], { kind: "none" }],
    ["exactly 4 px is still a click", 2, [[4, 0]], { kind: "select", body: 2 }],
    ["small moves add up past the threshold", 2, [[2, 0], [0, 0], [2, 0]], { kind: "none" }],
    ["empty canvas without a drag clears", -1, [[1, 1]], { kind: "clear" }],
    ["a pan does nothing on release", -1, [[0, 30]], { kind: "none" }],
  ] as const)("%s", (_name, target, moves, release) => {
    const press = path(startPress(target, 0, 0), moves as unknown as [number, number][]);
    expect(releasePress(press)).toEqual(release);
  });
});
