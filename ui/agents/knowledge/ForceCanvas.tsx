// A live force-directed canvas: warms the simulation up over its first frames, fits it, then
// steps and draws once per display frame; pressing grabs a body or pans, the wheel zooms
// about the pointer. The view owns what the bodies mean and how they look.
import { useEffect, useRef, type MutableRefObject } from "react";
import { useLatest } from "../../chat/useLatest";
import { CanvasGrid } from "./canvasGrid";
import {
  fit,
  grab,
  hitTest,
  holdAt,
  movePress,
  releasePress,
  startPress,
  step,
  toWorld,
  wheelZoom,
  type Press,
  type Simulation,
  type View,
} from "./simulation";
import type { Grid } from "./vaultRules";
import { CanvasStart } from "./warmUpFrames";

export interface Frame {
  ctx: CanvasRenderingContext2D;
  sim: Simulation;
  view: View;
  width: number;
  height: number;
  hover: number;
  selected: number;
}

/** What the surrounding view can do to the canvas (zoom buttons, centring). */
export interface CanvasControl {
  view: View;
  width: number;
  height: number;
  refit(): void;
}

export interface ForceCanvasProps {
  sim: Simulation;
  selected: number;
  onSelect(index: number): void;
  /** Hover changes; the view uses them for its focus. */
  onHover?(index: number): void;
  draw(frame: Frame): void;
  /** Work for the first drawing done before it, once the warm-up is over (its bitmaps, say). */
  prepare?(frame: Frame): void;
  /** The grid behind the bodies for a view, if the view has one. */
  grid?(view: View, width: number, height: number): Grid | null;
  controlRef: MutableRefObject<CanvasControl | null>;
  label: string;
  className?: string;
}

const MAX_PIXEL_RATIO = 2;

export function ForceCanvas({ sim, selected, onSelect, onHover, draw, prepare, grid, controlRef, label, className }: ForceCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const latest = useLatest({ selected, onSelect, onHover, draw, prepare, grid });

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const ctx = canvas.getContext("2d");
    const c = sim.constants;
    let width = canvas.clientWidth || 800;
    let height = canvas.clientHeight || 600;
    // Nothing is drawn until the warm-up is over; the view is fitted again then.
    const start = new CanvasStart(sim);
    const state: CanvasControl = {
      view: fit(sim.bodies, width, height, c),
      width,
      height,
      refit() {
        state.view = fit(sim.bodies, state.width, state.height, c);
      },
    };
    controlRef.current = state;
    let hover = -1;
    let press: Press | null = null;
    let frame = 0;
    const background = new CanvasGrid(canvas);

    const resize = () => {
      const ratio = Math.min(MAX_PIXEL_RATIO, window.devicePixelRatio || 1);
      width = canvas.clientWidth || width;
      height = canvas.clientHeight || height;
      state.width = width;
      state.height = height;
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      ctx?.setTransform(ratio, 0, 0, ratio, 0, 0);
    };
    resize();

    const frameOf = (context: CanvasRenderingContext2D): Frame => ({ ctx: context, sim, view: state.view, width, height, hover, selected: latest.current.selected });
    const tick = () => {
      if (!start.ready) {
        start.frame(() => {
          state.refit();
          background.show(latest.current.grid?.(state.view, width, height) ?? null);
          if (ctx) latest.current.prepare?.(frameOf(ctx));
        });
        // Cleared all the same: the canvas's first, slow frames pass while it is still empty.
        ctx?.clearRect(0, 0, width, height);
      } else {
        step(sim);
        background.show(latest.current.grid?.(state.view, width, height) ?? null);
        if (ctx) {
          ctx.clearRect(0, 0, width, height);
          latest.current.draw(frameOf(ctx));
        }
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);

    const point = (e: PointerEvent | WheelEvent): [number, number] => {
      const rect = canvas.getBoundingClientRect();
      return [e.clientX - rect.left, e.clientY - rect.top];
    };
    const setHover = (i: number) => {
      if (i === hover) return;
      hover = i;
      latest.current.onHover?.(i);
    };
    const down = (e: PointerEvent) => {
      if (e.button !== 0) return;
      const [x, y] = point(e);
      const hit = hitTest(sim.bodies, state.view, x, y, width, height, c);
      press = startPress(hit, x, y);
      grab(sim, hit);
      canvas.setPointerCapture?.(e.pointerId);
      canvas.style.cursor = "grabbing";
    };
    const move = (e: PointerEvent) => {
      const [x, y] = point(e);
      if (!press) {
        const hit = hitTest(sim.bodies, state.view, x, y, width, height, c);
        setHover(hit);
        canvas.style.cursor = hit >= 0 ? "pointer" : "grab";
        return;
      }
      const before = press;
      press = movePress(press, x, y);
      if (press.body >= 0) {
        if (press.dragging) {
          const [wx, wy] = toWorld(state.view, x, y, width, height);
          holdAt(sim, press.body, wx, wy);
        }
      } else {
        state.view = { ...state.view, tx: state.view.tx + x - before.lastX, ty: state.view.ty + y - before.lastY };
      }
    };
    const up = (e: PointerEvent) => {
      if (!press) return;
      const release = releasePress(press);
      press = null;
      grab(sim, -1);
      canvas.releasePointerCapture?.(e.pointerId);
      const [x, y] = point(e);
      canvas.style.cursor = hitTest(sim.bodies, state.view, x, y, width, height, c) >= 0 ? "pointer" : "grab";
      if (release.kind === "select") latest.current.onSelect(release.body);
      else if (release.kind === "clear") latest.current.onSelect(-1);
    };
    const cancel = () => {
      press = null;
      grab(sim, -1);
    };
    const leave = () => {
      if (!press) setHover(-1);
    };
    const wheel = (e: WheelEvent) => {
      e.preventDefault();
      const [x, y] = point(e);
      state.view = wheelZoom(state.view, e.deltaY, x, y, width, height, c);
    };

    canvas.addEventListener("pointerdown", down);
    canvas.addEventListener("pointermove", move);
    canvas.addEventListener("pointerup", up);
    canvas.addEventListener("pointercancel", cancel);
    canvas.addEventListener("pointerleave", leave);
    canvas.addEventListener("wheel", wheel, { passive: false });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(resize);
    observer?.observe(canvas);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      canvas.removeEventListener("pointerdown", down);
      canvas.removeEventListener("pointermove", move);
      canvas.removeEventListener("pointerup", up);
      canvas.removeEventListener("pointercancel", cancel);
      canvas.removeEventListener("pointerleave", leave);
      canvas.removeEventListener("wheel", wheel);
      if (controlRef.current === state) controlRef.current = null;
    };
  }, [sim, controlRef, latest]);

  return <canvas ref={canvasRef} className={className} role="img" aria-label={label} style={{ cursor: "grab" }} />;
}
