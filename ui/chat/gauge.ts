// The context gauge's numbers.

export const HOT_AT = 70;

/** The value shown: the percentage rounded and clamped to 0..100, or 0 while a compaction drains it. */
export function gaugeValue(pct: number, draining: boolean): number {
  if (draining || !Number.isFinite(pct)) return 0;
  return Math.min(100, Math.max(0, Math.round(pct)));
}

export function gaugeLabel(value: number, estimated: boolean, draining: boolean): string {
  return `${estimated && !draining ? "~" : ""}${value}%`;
}

export const easeOutCubic = (t: number) => 1 - Math.pow(1 - Math.min(1, Math.max(0, t)), 3);

/** Length of the count-up: longer when it starts from zero. */
export function gaugeDuration(from: number): number {
  return from === 0 ? 1000 : 600;
}
