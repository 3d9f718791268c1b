/** Number format of axis labels, values and tips: "12 346" from 1000 up, else at most two decimals. */
export function formatNumber(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  if (Math.abs(value) >= 1000) {
    const whole = Math.round(Math.abs(value)).toString();
    const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, " ");
    return value < 0 ? `-${grouped}` : grouped;
  }
  const rounded = Math.round(value * 100) / 100;
  if (Object.is(rounded, -0) || rounded === 0) return "0";
  return String(rounded);
}

const STEPS = [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10];

/** The top of a value axis: the first "nice" multiple of the value's power of ten that reaches it. */
export function niceCeiling(value: number): number {
  if (!(value > 0)) return 1;
  const power = Math.floor(Math.log10(value));
  const t = 10 ** power;
  for (const step of STEPS) {
    // Round away the binary noise of step × t (0.1 × 3 is 0.30000000000000004).
    const candidate = Number((step * t).toPrecision(12));
    if (candidate >= value) return candidate;
  }
  return Number((10 * t).toPrecision(12));
}

/** A value axis from min(0, smallest) to the nice ceiling of the largest value. */
export function valueRange(values: readonly number[]): { min: number; max: number } {
  const low = Math.min(0, ...values);
  const high = niceCeiling(Math.max(...values));
  return { min: low, max: Math.max(high, low) };
}
