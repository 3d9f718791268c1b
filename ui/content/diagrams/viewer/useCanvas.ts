import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { fitView, zoomAround, type FitRule, type View } from "./panzoom";

export interface CanvasRules {
  drawing: { width: number; height: number };
  /** The view to return to when there is no view size. */
  home: View;
  fit: FitRule;
  /** Zoom bounds given the current scale (some bounds widen to include it). */
  bounds(scale: number): [number, number];
  /** Factor for one wheel step with Command or Control held. */
  wheelFactor(deltaY: number): number;
  /** The inline view until the operator zooms or pans; null to keep the home view. */
  untouched?: (viewport: { width: number; height: number }) => View | null;
  /** Fit whenever the drawing changes (instead of keeping the view). */
  fitOnChange?: boolean;
}

/** A pannable, zoomable viewport over a drawing. Plain wheel scrolls the page; Command/Control zooms. */
export function useCanvas(rules: CanvasRules) {
  const viewport = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [view, setView] = useState<View>(rules.home);
  const [handled, setHandled] = useState(false);
  const rulesRef = useRef(rules);
  useLayoutEffect(() => {
    rulesRef.current = rules;
  });

  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const measure = () => setSize({ width: el.clientWidth, height: el.clientHeight });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const fit = useCallback(() => {
    const r = rulesRef.current;
    const el = viewport.current;
    const vp = { width: el?.clientWidth ?? 0, height: el?.clientHeight ?? 0 };
    setView(fitView(r.drawing, vp, r.fit) ?? r.home);
  }, []);

  const { width: dw, height: dh } = rules.drawing;
  useEffect(() => {
    if (handled) return;
    const r = rulesRef.current;
    if (r.untouched) {
      const v = r.untouched(size);
      if (v) setView(v);
    } else if (r.fitOnChange) {
      setView(fitView(r.drawing, size, r.fit) ?? r.home);
    }
  }, [handled, size, dw, dh]);

  const zoomBy = useCallback((factor: number, px?: number, py?: number) => {
    const el = viewport.current;
    const cx = px ?? (el?.clientWidth ?? 0) / 2;
    const cy = py ?? (el?.clientHeight ?? 0) / 2;
    setView((v) => {
      const [min, max] = rulesRef.current.bounds(v.scale);
      return zoomAround(v, factor, cx, cy, min, max);
    });
    setHandled(true);
  }, []);

  useEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.metaKey || e.ctrlKey)) return; // the page scrolls
      e.preventDefault();
      const r = el.getBoundingClientRect();
      zoomBy(rulesRef.current.wheelFactor(e.deltaY), e.clientX - r.left, e.clientY - r.top);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [zoomBy]);

  const pan = useRef<{ id: number; x: number; y: number; view: View } | null>(null);
  const panHandlers = {
    onPointerDown(e: ReactPointerEvent<HTMLElement>) {
      if (e.button !== 0) return;
      pan.current = { id: e.pointerId, x: e.clientX, y: e.clientY, view };
      e.currentTarget.setPointerCapture?.(e.pointerId);
    },
    onPointerMove(e: ReactPointerEvent<HTMLElement>) {
      const p = pan.current;
      if (!p || p.id !== e.pointerId) return;
      const dx = e.clientX - p.x;
      const dy = e.clientY - p.y;
      if (dx === 0 && dy === 0) return;
      setView({ ...p.view, x: p.view.x + dx, y: p.view.y + dy });
      setHandled(true);
    },
    onPointerUp() {
      pan.current = null;
    },
  };

  return { viewport, size, view, setView, handled, setHandled, zoomBy, fit, panHandlers };
}
