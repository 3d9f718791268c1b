// The drifting-dot backdrop of the welcome screen, as plain geometry.

export interface Dot {
  x: number;
  y: number;
  vx: number;
  vy: number;
  r: number;
}

export const LINK_DISTANCE = 128;
export const MAX_SPEED = 0.08;

export function dotCount(width: number, height: number): number {
  return Math.max(26, Math.round((width * height) / 26000));
}

export function randomDot(width: number, height: number, random: () => number = Math.random): Dot {
  return {
    x: random() * width,
    y: random() * height,
    vx: (random() * 2 - 1) * MAX_SPEED,
    vy: (random() * 2 - 1) * MAX_SPEED,
    r: 0.8 + random() * 1.6,
  };
}

/** Adds or drops dots to match the count for the new size. */
export function fitDots(dots: Dot[], width: number, height: number, random: () => number = Math.random): Dot[] {
  const want = dotCount(width, height);
  const kept = dots.slice(0, want).map((d) => ({ ...d, x: Math.min(d.x, width), y: Math.min(d.y, height) }));
  while (kept.length < want) kept.push(randomDot(width, height, random));
  return kept;
}

/** One frame of drift: move, and turn back at the edges. */
export function stepDots(dots: Dot[], width: number, height: number): void {
  for (const d of dots) {
    d.x += d.vx;
    d.y += d.vy;
    if (d.x < 0 || d.x > width) {
      d.vx = -d.vx;
      d.x = Math.max(0, Math.min(width, d.x));
    }
    if (d.y < 0 || d.y > height) {
      d.vy = -d.vy;
      d.y = Math.max(0, Math.min(height, d.y));
    }
  }
}

/** Line opacity between two dots: fainter with distance, none from 128 px on. */
export function linkAlpha(a: Dot, b: Dot): number {
  const dist = Math.hypot(a.x - b.x, a.y - b.y);
  return dist >= LINK_DISTANCE ? 0 : (1 - dist / LINK_DISTANCE) * 0.22;
}
