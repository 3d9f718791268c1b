import { cleanup, render } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ForceCanvas, type CanvasControl, type Frame } from "./ForceCanvas";
import { VAULT, createSimulation, fit, warmUp } from "./simulation";
import { SETTLE_FRAMES, WARM_UP_FRAMES } from "./warmUpFrames";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("ForceCanvas", () => {
  it("spreads the warm-up over its first frames and prepares and shows the grid at its end; draws nothing until a few frames later, then the fitted view every frame", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    const clears = vi.fn();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
      () => ({ setTransform: () => undefined, clearRect: clears }) as unknown as CanvasRenderingContext2D,
    );
    const sim = createSimulation([4, 5, 6, 7], [[0, 1], [1, 2]], VAULT);
    const expected = createSimulation([4, 5, 6, 7], [[0, 1], [1, 2]], VAULT);
    warmUp(expected);
    const drawn: Frame[] = [];
    const prepare = vi.fn();
    const control = createRef<CanvasControl>() as { current: CanvasControl | null };
    const { container } = render(
      <ForceCanvas sim={sim} selected={-1} onSelect={() => undefined} draw={(f) => drawn.push({ ...f })} prepare={prepare} grid={() => ({ spacing: 22, x: 1, y: 2 })} controlRef={control} label="graph" />,
    );
    const canvas = container.querySelector("canvas")!;
    const next = () => frames.shift()!(performance.now());
    const fitted = fit(expected.bodies, 800, 600, VAULT);

    for (let i = 0; i < WARM_UP_FRAMES - 1; i++) next();
    expect(prepare).not.toHaveBeenCalled();
    expect(canvas.style.backgroundSize).toBe("");
    next();
    expect(drawn).toEqual([]);
    expect(clears).toHaveBeenCalledTimes(WARM_UP_FRAMES);
    expect(sim.bodies).toEqual(expected.bodies);
    expect(control.current!.view).toEqual(fitted);
    expect(prepare).toHaveBeenCalledOnce();
    expect(prepare.mock.calls[0]![0].view).toEqual(fitted);
    expect(canvas.style.backgroundSize).toBe("22px 22px");

    for (let i = 0; i < SETTLE_FRAMES; i++) next();
    expect(drawn).toEqual([]);
    expect(clears).toHaveBeenCalledTimes(WARM_UP_FRAMES + SETTLE_FRAMES);

    next();
    next();
    expect(drawn).toHaveLength(2);
    expect(drawn[0]!.view).toEqual(fitted);
    expect(prepare).toHaveBeenCalledOnce();
  });
});
