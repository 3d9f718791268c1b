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

/**
 * The frames before a live canvas's first drawing: the warm-up's, then the settling ones. While
 * `ready` is false, the canvas calls `frame` once per display frame and draws nothing; `onWarmedUp`
 * runs once, as the warm-up ends (fit the view, prepare the drawing).
 */
export class CanvasStart {
  private readonly warming: WarmUp;
  private settling = SETTLE_FRAMES;

  constructor(sim: Simulation) {
    this.warming = new WarmUp(sim, WARM_UP_FRAMES);
  }

  get ready(): boolean {
    return this.warming.done && this.settling === 0;
  }

  frame(onWarmedUp: () => void): void {
    if (this.warming.done) this.settling = Math.max(0, this.settling - 1);
    else if (this.warming.advance()) onWarmedUp();
  }
}
