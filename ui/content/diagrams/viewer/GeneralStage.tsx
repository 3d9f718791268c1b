import { useEffect, useRef, useState } from "react";
import { followDiagramLink } from "./links";
import { wheelZoom, type View } from "./panzoom";

const HOME: View = { x: 0, y: 0, scale: 1 };

/** The general renderer's drawing on a stage: drag to pan, wheel to zoom, double-click to reset. */
export function GeneralStage({ svg }: { svg: string }) {
  const stage = useRef<HTMLDivElement>(null);
  const drawing = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>(HOME);
  const drag = useRef<{ id: number; x: number; y: number; view: View } | null>(null);

  useEffect(() => {
    // The renderer's output is inserted as markup: produced under the strict security level, links disarmed.
    if (drawing.current) drawing.current.innerHTML = svg;
  }, [svg]);

  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const r = el.getBoundingClientRect();
      setView((v) => wheelZoom(v, e.deltaY, e.clientX - r.left, e.clientY - r.top));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  return (
    <div
      ref={stage}
      className="hcx-stage"
      data-scale={view.scale}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        drag.current = { id: e.pointerId, x: e.clientX, y: e.clientY, view };
        e.currentTarget.setPointerCapture?.(e.pointerId);
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (!d || d.id !== e.pointerId) return;
        setView({ ...d.view, x: d.view.x + e.clientX - d.x, y: d.view.y + e.clientY - d.y });
      }}
      onPointerUp={() => {
        drag.current = null;
      }}
      onPointerCancel={() => {
        drag.current = null;
      }}
      onDoubleClick={() => setView(HOME)}
      onClick={followDiagramLink}
      onKeyDown={(e) => {
        if (e.key === "Enter") followDiagramLink(e);
      }}
    >
      <div
        ref={drawing}
        className="hcx-stage-drawing"
        style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
      />
    </div>
  );
}
