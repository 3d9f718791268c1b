import { useCallback, useEffect, useId, useMemo, useReducer, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { exportDiagramPng } from "../export/png";
import { exportBaseName } from "../export/naming";
import { CardFrame, FullFrame } from "../viewer/frame";
import { useCanvas } from "../viewer/useCanvas";
import { layoutSequence, type SequenceLayout, type Step } from "./layout";
import type { SequenceModel } from "./model";
import { focusOf, messageEmphasis, PLAY_INTERVAL_MS, walkReducer, WALK_START, type WalkAction } from "./walkthrough";
import "./sequence.css";

interface Props {
  source: string;
  model: SequenceModel;
  variant: "inline" | "full";
  onOpen: () => void;
}

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;
const BOX_HEIGHT = 40;

function boxWidth(label: string, pitch: number): number {
  const longest = Math.max(...label.split("\n").map((l) => l.length));
  return Math.min(pitch - 16, Math.max(96, longest * 7 + 28));
}

function ParticipantBox({ x, y, label, id, width, className, onEnter, onLeave, onPin }: {
  x: number;
  y: number;
  label: string;
  id: string;
  width: number;
  className: string;
  onEnter: () => void;
  onLeave: () => void;
  onPin: () => void;
}) {
  const lines = label.split("\n");
  const showId = id !== label;
  const rows = lines.length + (showId ? 1 : 0);
  const top = y + BOX_HEIGHT / 2 - ((rows - 1) * 13) / 2;
  return (
    <g
      className={className}
      onPointerEnter={onEnter}
      onPointerLeave={onLeave}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onPin();
      }}
    >
      <rect x={x - width / 2} y={y} width={width} height={BOX_HEIGHT} rx={8} />
      {lines.map((l, i) => (
        <text key={i} x={x} y={top + i * 13} textAnchor="middle" dominantBaseline="central" className="atseq-p-label">
          {l}
        </text>
      ))}
      {showId && (
        <text x={x} y={top + lines.length * 13} textAnchor="middle" dominantBaseline="central" className="atseq-p-id">
          {id}
        </text>
      )}
    </g>
  );
}

/**
 * The line of a message. A solid line draws itself in through its dash offset; a dashed one keeps
 * its dashes and is revealed through a mask whose solid stroke draws in the same way.
 */
function MessageLine({ d, dashed, drawIn }: { d: string; dashed: boolean; drawIn: boolean }) {
  const maskId = `atseq-draw-${useId().replace(/[^\w-]/g, "")}`;
  if (!dashed) return <path className="atseq-msg-line" d={d} pathLength={1} />;
  if (!drawIn) return <path className="atseq-msg-line" d={d} data-dashed />;
  return (
    <>
      <mask id={maskId} maskUnits="userSpaceOnUse">
        <path className="atseq-draw-mask" d={d} pathLength={1} />
      </mask>
      <path className="atseq-msg-line" d={d} data-dashed mask={`url(#${maskId})`} />
    </>
  );
}

function MessageShape({ step, layout, drawIn }: { step: Step; layout: SequenceLayout; drawIn: boolean }) {
  const x1 = layout.xs[step.from!]!;
  const x2 = layout.xs[step.to!]!;
  const y = step.y;
  if (step.self) {
    const d = `M${x1},${y} H${x1 + 38} Q${x1 + 46},${y} ${x1 + 46},${y + 8} V${y + 14} Q${x1 + 46},${y + 22} ${x1 + 38},${y + 22} H${x1 + 6}`;
    return (
      <>
        <MessageLine d={d} dashed={step.dashed === true} drawIn={drawIn} />
        <polygon className="atseq-msg-head" points={`${x1},${y + 22} ${x1 + 8},${y + 18} ${x1 + 8},${y + 26}`} />
        <text className="atseq-msg-text" x={x1 + 66} y={y + 11} dominantBaseline="central">
          {step.text}
        </text>
      </>
    );
  }
  const dir = x2 > x1 ? 1 : -1;
  const end = x2 - dir * 6;
  return (
    <>
      <MessageLine d={`M${x1},${y} H${end}`} dashed={step.dashed === true} drawIn={drawIn} />
      <polygon className="atseq-msg-head" points={`${end},${y} ${end - dir * 9},${y - 4.5} ${end - dir * 9},${y + 4.5}`} />
      <text className="atseq-msg-text" x={(x1 + x2) / 2} y={y - 8} textAnchor="middle">
        {step.text}
      </text>
    </>
  );
}

/** The sequence view with its walkthrough. */
export default function SequenceView({ source, model, variant, onOpen }: Props) {
  const full = variant === "full";
  const layout = useMemo(() => layoutSequence(model), [model]);
  const steps = layout.steps;
  const [walk, dispatchRaw] = useReducer(
    (w: typeof WALK_START, a: WalkAction) => walkReducer(steps.length, w, a),
    WALK_START,
  );
  const dispatch = dispatchRaw;
  const [hovered, setHovered] = useState<number[]>([]);
  const [pinned, setPinned] = useState<number | null>(null);
  const drawingRef = useRef<HTMLDivElement>(null);

  const { viewport, view, setView, size, zoomBy, fit, panHandlers } = useCanvas({
    drawing: { width: layout.width, height: layout.height },
    home: { x: 8, y: 10, scale: 0.56 },
    fit: { inset: 0, marginX: 8, marginY: 10, min: 0.25, max: 1.7, shrink: 0.96 },
    bounds: () => [0.25, 1.7],
    wheelFactor: (dy) => (dy < 0 ? 1.09 : 0.92),
    fitOnChange: true,
  });

  useEffect(() => {
    if (!walk.playing) return;
    const timer = setInterval(() => dispatch({ type: "tick" }), PLAY_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [walk.playing, dispatch]);

  // Bring the current step to the middle of the view.
  const current = walk.current;
  useEffect(() => {
    if (current === null) return;
    const step = steps[current];
    if (!step || size.height <= 0) return;
    setView((v) => ({ ...v, y: Math.min(14, size.height / 2 - step.y * v.scale) }));
  }, [current, steps, size.height, setView]);

  const goTo = useCallback((i: number) => dispatch({ type: "goTo", step: i }), [dispatch]);
  const togglePlay = useCallback(() => dispatch({ type: walk.playing ? "pause" : "play" }), [dispatch, walk.playing]);

  useEffect(() => {
    if (!full || !walk.active) return;
    const onKey = (e: KeyboardEvent) => {
      const at = current ?? 0;
      if (e.key === "ArrowRight") goTo(at + 1);
      else if (e.key === "ArrowLeft") goTo(at - 1);
      else if (e.key === " ") togglePlay();
      else return;
      e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [full, walk.active, current, goTo, togglePlay]);

  const focus = focusOf(walk, steps.map((s) => s.participants), pinned, hovered);
  const copy = useCallback(() => source, [source]);
  const png = useCallback(
    () => (drawingRef.current ? exportDiagramPng(drawingRef.current, exportBaseName("sequence", source)) : null),
    [source],
  );

  const messages = model.rows.filter((r) => r.kind === "message").length;
  const summary = model.title ?? `${plural(model.participants.length, "participant")} · ${plural(messages, "message")}`;
  const atFirst = current === null || current === 0;
  const atLast = current !== null && current === steps.length - 1;
  const position = `${(current ?? 0) + 1} / ${steps.length}`;
  const currentText = current !== null ? steps[current]?.text ?? "" : "";

  const drawing = (
    <div
      ref={viewport}
      className={full ? "atseq-viewport atseq-viewport--full" : "atseq-viewport"}
      style={full ? undefined : { height: Math.min(520, Math.max(180, Math.ceil(layout.height * 0.62))) }}
      {...panHandlers}
      onClick={() => setPinned(null)}
    >
      <div
        ref={drawingRef}
        className="atseq-drawing"
        style={{ width: layout.width, height: layout.height, transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
      >
        <svg width={layout.width} height={layout.height} viewBox={`0 0 ${layout.width} ${layout.height}`} className="atseq-svg">
          {layout.frames.map((f, i) => (
            <g key={i} className="atseq-frame">
              <rect x={f.box.x} y={f.box.y} width={f.box.width} height={f.box.height} rx={8} />
              <path d={`M${f.box.x},${f.box.y + 18} H${f.box.x + f.keyword.length * 7 + 14} l8,-8 V${f.box.y}`} />
              <text x={f.box.x + 7} y={f.box.y + 9} dominantBaseline="central" className="atseq-frame-kw">
                {f.keyword}
              </text>
              {f.dividers.map((d, j) => (
                <line key={j} x1={f.box.x} x2={f.box.x + f.box.width} y1={d.y} y2={d.y} className="atseq-divider" />
              ))}
            </g>
          ))}
          {model.participants.map((p, i) => {
            const inFocus = focus.includes(i);
            const cls = ["atseq-p", focus.length > 0 && (inFocus ? "atseq-p--on" : "atseq-p--dim")].filter(Boolean).join(" ");
            const x = layout.xs[i]!;
            const w = boxWidth(p.label, layout.pitch);
            const box = (y: number) => (
              <ParticipantBox
                x={x}
                y={y}
                label={p.label}
                id={p.id}
                width={w}
                className={cls}
                onEnter={() => setHovered([i])}
                onLeave={() => setHovered([])}
                onPin={() => setPinned((v) => (v === i ? null : i))}
              />
            );
            return (
              <g key={i}>
                <line className={`${cls} atseq-lifeline`} x1={x} x2={x} y1={layout.lifelineTop} y2={layout.lifelineBottom} />
                {box(layout.lifelineTop - 52)}
                {box(layout.lifelineBottom + 10)}
              </g>
            );
          })}
          {layout.bars.map((b, i) => (
            <rect key={i} className="atseq-bar" x={layout.xs[b.participant]! - 5} y={b.top} width={10} height={Math.max(4, b.bottom - b.top)} rx={2} />
          ))}
          {/* Frame captions go over the lifelines and bars they often cross, so they stay readable. */}
          {layout.frames.map((f, i) => (
            <g key={i}>
              {f.caption && (
                <text x={f.box.x + f.box.width - 8} y={f.box.y + 9} textAnchor="end" dominantBaseline="central" className="atseq-frame-caption">
                  {`[${f.caption}]`}
                </text>
              )}
              {f.dividers.map(
                (d, j) =>
                  d.caption && (
                    <text key={j} x={f.box.x + 8} y={d.y + 10} dominantBaseline="central" className="atseq-frame-caption">
                      {`[${d.caption}]`}
                    </text>
                  ),
              )}
            </g>
          ))}
          {steps.map((s, i) => {
            const emphasis = messageEmphasis(s.participants, focus);
            const phase = !walk.active || current === null ? "" : i < current ? "atseq-past" : i > current ? "atseq-future" : "atseq-current";
            const cls = ["atseq-step", `atseq-${s.kind}`, `atseq-em-${emphasis}`, phase].filter(Boolean).join(" ");
            return (
              <g
                key={`${i}-${phase === "atseq-current" ? "now" : "idle"}`}
                className={cls}
                onPointerEnter={() => setHovered(s.participants)}
                onPointerLeave={() => setHovered([])}
              >
                {s.kind === "note" ? (
                  <>
                    <rect x={s.box!.x} y={s.box!.y} width={s.box!.width} height={s.box!.height} rx={6} className="atseq-note-box" />
                    <text x={s.box!.x + s.box!.width / 2} y={s.box!.y + 11} textAnchor="middle" dominantBaseline="central" className="atseq-note-text">
                      {s.text}
                    </text>
                  </>
                ) : (
                  <>
                    <MessageShape step={s} layout={layout} drawIn={phase === "atseq-current"} />
                    <g className="atseq-badge">
                      <circle cx={layout.xs[s.from!]!} cy={s.y} r={8} />
                      <text x={layout.xs[s.from!]!} y={s.y} textAnchor="middle" dominantBaseline="central">
                        {s.number}
                      </text>
                    </g>
                  </>
                )}
              </g>
            );
          })}
        </svg>
      </div>
    </div>
  );

  const walkButtons = (
    <>
      <button type="button" className="hcx-btn" aria-label="step back" title="step back" disabled={atFirst} onClick={() => goTo((current ?? 0) - 1)}>
        ◂ step back
      </button>
      <button type="button" className="hcx-btn" onClick={togglePlay}>
        {walk.playing ? "pause" : "play"}
      </button>
      <button type="button" className="hcx-btn" aria-label="step over" title="step over" disabled={atLast} onClick={() => goTo(current === null ? 0 : current + 1)}>
        step over ▸
      </button>
    </>
  );

  if (full) {
    return (
      <FullFrame
        className="atseq-full"
        caption="sequence"
        title={summary}
        png={png}
        zoom={{ zoomBy: (f) => zoomBy(f), fit: fit }}
        extraButtons={
          <button type="button" className="hcx-btn" onClick={() => goTo(0)}>
            ▶ walkthrough
          </button>
        }
        bar={
          walk.active ? (
            <div className="atseq-stepbar" role="group" aria-label="walkthrough">
              <span className="atseq-step-count">{position}</span>
              <span className="atseq-step-text">{currentText}</span>
              {walkButtons}
              <button type="button" className="hcx-btn" disabled={atFirst} onClick={() => goTo(0)}>
                rerun
              </button>
              <button type="button" className="hcx-btn" disabled={atLast} onClick={() => goTo(steps.length - 1)}>
                run to end
              </button>
            </div>
          ) : undefined
        }
        hint="hover focus · click pin · drag canvas · ⌘scroll zoom · ←/→ step · space play"
      >
        {drawing}
      </FullFrame>
    );
  }
  return (
    <CardFrame
      className="atseq-card"
      title="Sequence"
      summary={`(${summary})`}
      actions={{ onOpen, png, copy }}
      extra={
        <div className="atseq-stepbar" role="group" aria-label="walkthrough">
          <span className="atseq-step-count">{position}</span>
          <span className="atseq-step-text">{currentText}</span>
          <span className="atseq-dots">
            {steps.map((_, i) => (
              <button
                key={i}
                type="button"
                aria-label={`step ${i + 1}`}
                className={`atseq-dot ${current === i ? "atseq-dot--current" : current !== null && i < current ? "atseq-dot--done" : ""}`}
                onClick={() => goTo(i)}
                onKeyDown={(e: ReactKeyboardEvent) => e.stopPropagation()}
              />
            ))}
          </span>
          {walkButtons}
        </div>
      }
    >
      {drawing}
    </CardFrame>
  );
}
