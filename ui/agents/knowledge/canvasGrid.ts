// The vault's background grid as the canvas element's own background. The page paints it once
// and the compositor shows it under every frame; drawn into each frame instead, its lines cost a
// software rasteriser about a fifth of the frame.
import type { Grid } from "./vaultRules";

const LINE = "rgba(255,255,255,0.035)";
const LINES = `linear-gradient(to right, ${LINE} 1px, transparent 1px), linear-gradient(to bottom, ${LINE} 1px, transparent 1px)`;

/** Shows a grid behind a canvas, touching the element's style only when the grid changes. */
export class CanvasGrid {
  // Unknown until the first call, which always writes: the element may carry an earlier grid.
  private shown: Grid | null | undefined = undefined;

  constructor(private readonly el: HTMLElement) {}

  show(grid: Grid | null): void {
    const was = this.shown;
    if (grid === was || (grid && was && grid.spacing === was.spacing && grid.x === was.x && grid.y === was.y)) return;
    this.shown = grid;
    const style = this.el.style;
    // Each cell's line sits on its left and top edge, one pixel wide, centred on the grid line.
    style.backgroundImage = grid ? LINES : "";
    style.backgroundSize = grid ? `${grid.spacing}px ${grid.spacing}px` : "";
    style.backgroundPosition = grid ? `${grid.x - 0.5}px ${grid.y - 0.5}px` : "";
  }
}
