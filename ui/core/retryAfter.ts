/** Whole seconds to wait from a `Retry-After` value (seconds or an HTTP date), never below 0. */
export function parseRetryAfter(value: string | null | undefined, now: number = Date.now()): number | null {
  if (value == null) return null;
  const text = value.trim();
  if (text === "") return null;
  const n = Number(text);
  if (Number.isFinite(n)) return Math.max(0, Math.round(n));
  const at = Date.parse(text);
  if (Number.isNaN(at)) return null;
  return Math.max(0, Math.round((at - now) / 1000));
}
