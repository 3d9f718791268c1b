import { useEffect, useState } from "react";

function nextFrame(run: () => void): () => void {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
}

/**
 * How many of `total` parts to draw now: one at first, one more every frame after, until all are;
 * it starts again whenever `key` changes. A large drawing mounts over several frames, so no single
 * frame lays out and paints all of it.
 */
export function useStepwise(total: number, key: unknown): number {
  const [state, setState] = useState({ key, count: Math.min(total, 1) });
  const current = state.key === key ? state : { key, count: Math.min(total, 1) };
  if (current !== state) setState(current);
  const count = Math.min(current.count, total);

  useEffect(() => {
    if (count >= total) return;
    return nextFrame(() => setState((s) => (s.key === key ? { key, count: s.count + 1 } : s)));
  }, [count, total, key]);

  return count;
}
