import { useEffect, useRef } from "react";
import { fitDots, linkAlpha, stepDots, type Dot } from "./dots";

function draw(ctx: CanvasRenderingContext2D, dots: Dot[], width: number, height: number) {
  ctx.clearRect(0, 0, width, height);
  for (let i = 0; i < dots.length; i++) {
    for (let j = i + 1; j < dots.length; j++) {
      const alpha = linkAlpha(dots[i], dots[j]);
      if (alpha <= 0) continue;
      ctx.strokeStyle = `rgba(113, 190, 253, ${alpha.toFixed(3)})`;
      ctx.beginPath();
      ctx.moveTo(dots[i].x, dots[i].y);
      ctx.lineTo(dots[j].x, dots[j].y);
      ctx.stroke();
    }
  }
  ctx.fillStyle = "rgba(190, 214, 240, 0.55)";
  for (const d of dots) {
    ctx.beginPath();
    ctx.arc(d.x, d.y, d.r, 0, Math.PI * 2);
    ctx.fill();
  }
}

/** Drifting dots joined by faint lines; one still frame when reduced motion is asked for. */
export function DotBackdrop() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    let dots: Dot[] = [];
    let width = 0;
    let height = 0;
    let frame = 0;
    const motion = window.matchMedia?.("(prefers-reduced-motion: reduce)");
    const still = () => Boolean(motion?.matches) || document.documentElement.classList.contains("reduce-motion");

    const fit = () => {
      const rect = canvas.getBoundingClientRect();
      width = rect.width;
      height = rect.height;
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      dots = fitDots(dots, width, height);
      draw(ctx, dots, width, height);
    };
    const tick = () => {
      stepDots(dots, width, height);
      draw(ctx, dots, width, height);
      frame = requestAnimationFrame(tick);
    };
    const run = () => {
      cancelAnimationFrame(frame);
      frame = 0;
      draw(ctx, dots, width, height);
      if (!still()) frame = requestAnimationFrame(tick);
    };

    fit();
    run();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fit);
    observer?.observe(canvas);
    motion?.addEventListener?.("change", run);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      motion?.removeEventListener?.("change", run);
    };
  }, []);

  return <canvas ref={canvasRef} className="dot-backdrop" aria-hidden="true" />;
}
