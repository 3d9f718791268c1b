// How a live canvas starts: the warm-up spread over its first display frames, then a few empty
// frames for what the view prepared for its first drawing. A browser sets up a new canvas's
// buffers over its first frames, each several times slower than the rest, and the bitmaps and
// the grid a view prepares are made in the background; passing all that before anything is
// drawn keeps it out of the animation, which then starts smoothly.
import { step, type Simulation } from "./simulation";

/** The display frames a live canvas spreads its warm-up over. */
export const WARM_UP_FRAMES = 4;

/** Empty frames after the warm-up, before the first drawing, while what was prepared for it lands. */
export const SETTLE_FRAMES = 2;

/** The warm-up steps run over a number of display frames. */
export class WarmUp {
  private left: number;

  constructor(
    private readonly sim: Simulation,
    private readonly frames: number,
  ) {
    this.left = sim.constants.warmUpSteps;
  }

  get done(): boolean {
    return this.left === 0;
  }

  /** Runs one frame's share of the steps; true once every step has run. */
  advance(): boolean {
    const n = Math.min(this.left, Math.ceil(this.sim.constants.warmUpSteps / Math.max(1, this.frames)));
    for (let i = 0; i < n; i++) step(this.sim);
    this.left -= n;
    return this.done;
  }
}
