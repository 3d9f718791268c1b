// Which rows of a long list to draw for a scroll position: the rest are stood in for by padding.

export interface WindowRange {
  start: number;
  /** One past the last drawn row. */
  end: number;
  padTop: number;
  padBottom: number;
}

/**
 * Rows with the given heights, viewed from `top` (relative to the list's own top) over `height`
 * pixels, with `overscan` pixels drawn beyond each edge.
 */
export function windowRange(heights: readonly number[], top: number, height: number, overscan: number): WindowRange {
  const from = top - overscan;
  const to = top + height + overscan;
  let y = 0;
  let start = 0;
  while (start < heights.length && y + heights[start]! <= from) y += heights[start++]!;
  const padTop = y;
  let end = start;
  while (end < heights.length && y < to) y += heights[end++]!;
  let rest = 0;
  for (let i = end; i < heights.length; i++) rest += heights[i]!;
  return { start, end, padTop, padBottom: rest };
}
