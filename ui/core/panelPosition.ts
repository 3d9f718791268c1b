export interface PanelPlace {
  top: number;
  left: number;
}

/**
 * Where the status panel floats: 9 px below the bar (or the indicator), its right edge on the
 * indicator's right edge, but never closer than 8 px to the window's right edge.
 */
export function panelPosition(
  indicator: { right: number; bottom: number },
  barBottom: number | null,
  panelWidth: number,
  viewportWidth: number,
): PanelPlace {
  const top = (barBottom ?? indicator.bottom) + 9;
  const right = Math.min(indicator.right, viewportWidth - 8);
  return { top, left: Math.max(8, right - panelWidth) };
}
