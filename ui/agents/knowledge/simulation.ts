// The force-directed simulation shared by the knowledge vault and the agent atlas:
// bodies, one step of forces, the first fit, the view transform, zoom about the
// pointer, hit testing and the press that becomes a drag. Pure: no canvas, no DOM.

export interface Body {
  x: number;
  y: number;
  vx: number;
  vy: number;
  r: number;
  phase: number;
}

/** Index pairs of linked bodies; links whose ends are missing never get here. */
export type LinkPair = readonly [number, number];

export interface Constants {
  /** Start distance from the centre of body i. */
  startDistance(i: number): number;
  damping: number;
  /** The wandering added to body i's velocity at clock t. */
  drift(t: number, i: number, phase: number): readonly [number, number];
  centrePull: number;
  repulsion: number;
  restLength: number;
  stiffness: number;
  warmUpSteps: number;
  fitMarginW: number;
  fitMarginH: number;
  fitMin: number;
  fitMax: number;
  hitMin: number;
  hitMax: number;
  hitPad: number;
  wheelFactor: number;
  zoomMin: number;
  zoomMax: number;
  drawMin: number;
  drawMax: number;
}

export const VAULT: Constants = {
  startDistance: (i) => 120 + ((i * 53) % 180),
  damping: 0.86,
  drift: (t, _i, phase) => [0.02 * Math.cos(0.0002 * t + phase), 0.02 * Math.sin(0.00018 * t + 1.3 * phase)],
  centrePull: 0.0011,
  repulsion: 1500,
  restLength: 96,
  stiffness: 0.014,
  warmUpSteps: 280,
  fitMarginW: 220,
  fitMarginH: 200,
  fitMin: 0.4,
  fitMax: 1.4,
  hitMin: 0.7,
  hitMax: 1.4,
  hitPad: 4,
  wheelFactor: 1.12,
  zoomMin: 0.3,
  zoomMax: 2.4,
  drawMin: 0.7,
  drawMax: 1.5,
};

export const ATLAS: Constants = {
  startDistance: (i) => 80 + ((i * 47) % 140),
  damping: 0.85,
  drift: (t, i) => [0.015 * Math.cos(0.0003 * t + i), 0.015 * Math.sin(0.0003 * t + i)],
  centrePull: 0.004,
  repulsion: 2600,
  restLength: 120,
  stiffness: 0.01,
  warmUpSteps: 220,
  fitMarginW: 260,
  fitMarginH: 200,
  fitMin: 0.5,
  fitMax: 1.3,
  hitMin: 0.6,
  hitMax: 1.3,
  hitPad: 5,
  wheelFactor: 1.1,
  zoomMin: 0.4,
  zoomMax: 2.2,
  drawMin: 0.6,
  drawMax: 1.3,
};

/** The clock advances this much per step. */
export const STEP_CLOCK = 16;
/** Total pointer travel (pixels) past which a press becomes a drag. */
export const DRAG_THRESHOLD = 4;

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface Simulation {
  bodies: Body[];
  links: LinkPair[];
  t: number;
  /** The body held by the pointer; it does not move by velocity. */
  dragged: number | null;
  constants: Constants;
}

/**
 * Resolves links given by id to index pairs. A link whose end names no body, or that
 * joins a body to itself, is skipped; so is a repeat of a pair already linked.
 */
export function resolveLinks(ids: readonly string[], links: Iterable<readonly [string, string]>): LinkPair[] {
  const index = new Map<string, number>();
  ids.forEach((id, i) => index.set(id, i));
  const seen = new Set<string>();
  const out: LinkPair[] = [];
  for (const link of links) {
    if (!Array.isArray(link)) continue;
    const a = index.get(link[0]);
    const b = index.get(link[1]);
    if (a === undefined || b === undefined || a === b) continue;
    const key = a < b ? `${a} ${b}` : `${b} ${a}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push([a, b]);
  }
  return out;
}

/** How many links touch each body. */
export function degrees(count: number, links: readonly LinkPair[]): number[] {
  const d = new Array<number>(count).fill(0);
  for (const [a, b] of links) {
    d[a] += 1;
    d[b] += 1;
  }
  return d;
}

/** A vault note's radius: hubs start larger; links grow it. */
export function vaultRadius(hub: boolean, degree: number): number {
  return Math.max(hub ? 6 : 3.4, 3.4 + 2.3 * Math.sqrt(degree));
}

/** An atlas agent's radius, by its share of the largest file count. */
export function atlasRadius(files: number, largest: number): number {
  return 8 + 16 * Math.sqrt(Math.max(0, files) / Math.max(1, largest));
}

export function createSimulation(radii: readonly number[], links: LinkPair[], constants: Constants): Simulation {
  const bodies = radii.map((r, i) => {
    const angle = i * 2.39996;
    const dist = constants.startDistance(i);
    return { x: Math.cos(angle) * dist, y: Math.sin(angle) * dist, vx: 0, vy: 0, r, phase: (i * 0.61803) % 6.28 };
  });
  return { bodies, links, t: 0, dragged: null, constants };
}

/** One step of the forces; the dragged body keeps its place. */
export function step(sim: Simulation): void {
  const c = sim.constants;
  const bodies = sim.bodies;
  const n = bodies.length;
  sim.t += STEP_CLOCK;
  for (let i = 0; i < n; i++) {
    const b = bodies[i];
    const [dx, dy] = c.drift(sim.t, i, b.phase);
    b.vx = b.vx * c.damping + dx - c.centrePull * b.x;
    b.vy = b.vy * c.damping + dy - c.centrePull * b.y;
  }
  for (let i = 0; i < n; i++) {
    const a = bodies[i];
    for (let j = i + 1; j < n; j++) {
      const b = bodies[j];
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      let d2 = dx * dx + dy * dy;
      if (d2 === 0) d2 = 1;
      const d = Math.sqrt(d2);
      // Two bodies closer than touching repel as if touching: the force grows without bound as
      // they meet, and one close pass used to fling both thousands of units away, so a crowded
      // graph never settled.
      const touching = (a.r + b.r) * (a.r + b.r);
      const f = c.repulsion / Math.max(d2, touching);
      const fx = (f * dx) / d;
      const fy = (f * dy) / d;
      a.vx -= fx;
      a.vy -= fy;
      b.vx += fx;
      b.vy += fy;
    }
  }
  for (const [ia, ib] of sim.links) {
    const a = bodies[ia];
    const b = bodies[ib];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const len = Math.sqrt(dx * dx + dy * dy) || 1;
    const f = (len - c.restLength) * c.stiffness;
    const fx = (f * dx) / len;
    const fy = (f * dy) / len;
    a.vx += fx;
    a.vy += fy;
    b.vx -= fx;
    b.vy -= fy;
  }
  for (let i = 0; i < n; i++) {
    if (i === sim.dragged) continue;
    bodies[i].x += bodies[i].vx;
    bodies[i].y += bodies[i].vy;
  }
}

/** The steps run before the first drawing. */
export function warmUp(sim: Simulation): void {
  for (let i = 0; i < sim.constants.warmUpSteps; i++) step(sim);
}

/** Translation in pixels and scale: world p is drawn at p × scale + size / 2 + (tx, ty). */
export interface View {
  tx: number;
  ty: number;
  scale: number;
}

export function fit(bodies: readonly Body[], width: number, height: number, c: Constants): View {
  if (bodies.length === 0) return { tx: 0, ty: 0, scale: 1 };
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const b of bodies) {
    minX = Math.min(minX, b.x);
    maxX = Math.max(maxX, b.x);
    minY = Math.min(minY, b.y);
    maxY = Math.max(maxY, b.y);
  }
  const spreadW = maxX - minX || 1;
  const spreadH = maxY - minY || 1;
  const scale = clamp(Math.min((width - c.fitMarginW) / spreadW, (height - c.fitMarginH) / spreadH), c.fitMin, c.fitMax);
  return { tx: -((minX + maxX) / 2) * scale, ty: -((minY + maxY) / 2) * scale, scale };
}

export function toScreen(view: View, x: number, y: number, width: number, height: number): [number, number] {
  return [x * view.scale + width / 2 + view.tx, y * view.scale + height / 2 + view.ty];
}

export function toWorld(view: View, px: number, py: number, width: number, height: number): [number, number] {
  return [(px - width / 2 - view.tx) / view.scale, (py - height / 2 - view.ty) / view.scale];
}

/** Zooms by `factor` keeping the world point under the pointer (px, py) where it is. */
export function zoomAbout(view: View, factor: number, px: number, py: number, width: number, height: number, c: Constants): View {
  const scale = clamp(view.scale * factor, c.zoomMin, c.zoomMax);
  const [wx, wy] = toWorld(view, px, py, width, height);
  return { scale, tx: px - width / 2 - wx * scale, ty: py - height / 2 - wy * scale };
}

/** The wheel's zoom: in (factor) for a wheel turned away from the operator, else out. */
export function wheelZoom(view: View, deltaY: number, px: number, py: number, width: number, height: number, c: Constants): View {
  if (deltaY === 0) return view;
  return zoomAbout(view, deltaY < 0 ? c.wheelFactor : 1 / c.wheelFactor, px, py, width, height, c);
}

/** Puts the body at the canvas centre, keeping the scale. */
export function centreOn(view: View, body: Body): View {
  return { scale: view.scale, tx: -body.x * view.scale, ty: -body.y * view.scale };
}

export function drawnRadius(r: number, scale: number, c: Constants): number {
  return r * clamp(scale, c.drawMin, c.drawMax);
}

/** The body under the pointer, searched from the last drawn backwards; -1 for none. */
export function hitTest(bodies: readonly Body[], view: View, px: number, py: number, width: number, height: number, c: Constants): number {
  for (let i = bodies.length - 1; i >= 0; i--) {
    const b = bodies[i];
    const [sx, sy] = toScreen(view, b.x, b.y, width, height);
    const reach = b.r * clamp(view.scale, c.hitMin, c.hitMax) + c.hitPad;
    const dx = px - sx;
    const dy = py - sy;
    if (dx * dx + dy * dy <= reach * reach) return i;
  }
  return -1;
}

/** A press on the canvas: on a body it grabs it, elsewhere it pans. */
export interface Press {
  body: number;
  lastX: number;
  lastY: number;
  travel: number;
  dragging: boolean;
}

export function startPress(body: number, x: number, y: number): Press {
  return { body, lastX: x, lastY: y, travel: 0, dragging: false };
}

/** Follows the pointer; the press turns into a drag once its travel exceeds the threshold. */
export function movePress(press: Press, x: number, y: number): Press {
  const travel = press.travel + Math.hypot(x - press.lastX, y - press.lastY);
  return { ...press, lastX: x, lastY: y, travel, dragging: press.dragging || travel > DRAG_THRESHOLD };
}

export type Release = { kind: "select"; body: number } | { kind: "clear" } | { kind: "none" };

/** What letting go does: a press that never dragged selects its body, or clears on empty canvas. */
export function releasePress(press: Press): Release {
  if (press.dragging) return { kind: "none" };
  return press.body >= 0 ? { kind: "select", body: press.body } : { kind: "clear" };
}

/** Grabs a body (or lets go with -1): the grabbed body is held still by the steps. */
export function grab(sim: Simulation, body: number): void {
  sim.dragged = body >= 0 ? body : null;
}

/** Puts the grabbed body at a world point, at rest. */
export function holdAt(sim: Simulation, body: number, x: number, y: number): void {
  const b = sim.bodies[body];
  b.x = x;
  b.y = y;
  b.vx = 0;
  b.vy = 0;
}
