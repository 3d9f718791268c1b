import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { exportDiagramPng } from "../export/png";
import { exportBaseName } from "../export/naming";
import { requestLayout } from "../layout/client";
import { CardFrame, FullFrame } from "../viewer/frame";
import { useCanvas } from "../viewer/useCanvas";
import type { View } from "../viewer/panzoom";
import {
  arrangementKey,
  browserStorage,
  loadArrangement,
  removeArrangement,
  saveArrangement,
  sourceWithPins,
} from "./arrangement";
import { CARD_WIDTH, cardHeight, drawingSize, finalPosition, gridPlacement, shownColumns } from "./geometry";
import type { ErdModel, Point, Relation, Table } from "./model";
import { attachRows, relationCurve, relationLabel, relationTip, rowY, type Attach } from "./relations";
import "./erd.css";

const DRAG_THRESHOLD = 4;
const HOME_FULL: View = { x: 24, y: 24, scale: 0.86 };
const HOME_INLINE: View = { x: 8, y: 4, scale: 0.62 };
const LEGEND = ["⚿ primary key", "⚿ foreign key", "─< many · ─○ one"];

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

interface Props {
  source: string;
  model: ErdModel;
  variant: "inline" | "full";
  onOpen: () => void;
}

interface DrawnRelation {
  rel: Relation;
  from: Table;
  to: Table;
  attach: Attach;
  path: string;
  start: Point;
  end: Point;
  side: 1 | -1;
  middle: Point;
}

function Mark({ at, into, many }: { at: Point; into: number; many: boolean }) {
  if (many) {
    const x0 = at.x - into * 12;
    return (
      <g className="aterd-mark">
        <line x1={x0} y1={at.y} x2={at.x} y2={at.y - 6} />
        <line x1={x0} y1={at.y} x2={at.x} y2={at.y} />
        <line x1={x0} y1={at.y} x2={at.x} y2={at.y + 6} />
      </g>
    );
  }
  return (
    <g className="aterd-mark">
      <line x1={at.x - into * 7} y1={at.y - 5} x2={at.x - into * 7} y2={at.y + 5} />
      <circle cx={at.x - into * 14} cy={at.y} r={3} />
    </g>
  );
}

/** The entity-relationship view: cards, relation curves, layout, drag and saved arrangements. */
export default function ErdView({ source, model, variant, onOpen }: Props) {
  const full = variant === "full";
  const storageKey = useMemo(() => arrangementKey(source), [source]);
  const [saved, setSaved] = useState<Record<string, Point>>(() => loadArrangement(browserStorage(), storageKey));
  const [dragged, setDragged] = useState<Record<string, Point>>({});
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [layoutAnswer, setLayoutAnswer] = useState<{ request: number; nodes: Record<string, Point> } | null>(null);
  const [resets, setResets] = useState(0);
  const [hovered, setHovered] = useState<string | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const [hoveredRel, setHoveredRel] = useState<number | null>(null);
  const drawingRef = useRef<HTMLDivElement>(null);
  const savedRef = useRef(saved);
  useEffect(() => {
    savedRef.current = saved;
  }, [saved]);

  const grid = useMemo(() => gridPlacement(model, expanded), [model, expanded]);

  // Each layout request is numbered; an answer counts only while it belongs to the newest request.
  const [requested, setRequested] = useState(0);
  const request = useRef(0);
  useEffect(() => {
    const id = ++request.current;
    setRequested(id);
    requestLayout({
      kind: "plain",
      nodes: model.tables.map((t) => ({ id: t.id, width: CARD_WIDTH, height: cardHeight(t, expanded.has(t.id)) })),
      edges: model.relations.map((r) => ({ source: r.from, target: r.to })),
      fixed: { ...savedRef.current, ...model.pins },
      direction: "RIGHT",
      nodeSpacing: 38,
      layerSpacing: 140,
    }).then(
      (answer) => {
        if (id === request.current) setLayoutAnswer({ request: id, nodes: answer.nodes });
      },
      () => {
        // The grid placement stays, and the drawing counts as settled.
        if (id === request.current) setLayoutAnswer({ request: id, nodes: {} });
      },
    );
  }, [model, expanded, resets]);
  const settled = layoutAnswer !== null && layoutAnswer.request === requested;
  const layout = settled ? layoutAnswer.nodes : null;

  const positions = useMemo(() => {
    const out: Record<string, Point> = {};
    for (const t of model.tables) {
      out[t.id] = finalPosition(t.id, { dragged, pins: model.pins, saved, layout, grid: grid.positions });
    }
    return out;
  }, [model, dragged, saved, layout, grid]);
  const size = useMemo(() => drawingSize(model, positions, expanded), [model, positions, expanded]);
  const custom = Object.keys(saved).length > 0 || Object.keys(dragged).length > 0;

  const { viewport, view, zoomBy, fit, panHandlers } = useCanvas({
    drawing: size,
    home: full ? HOME_FULL : HOME_INLINE,
    fit: { inset: 24, marginX: 12, marginY: 12, min: 0.08, max: 1 },
    bounds: (scale) => [Math.min(0.45, scale), 1.8],
    wheelFactor: (dy) => (dy < 0 ? 1.09 : 0.92),
    untouched: full
      ? undefined
      : (vp) => (vp.width > 0 ? { x: 8, y: 4, scale: Math.min(0.86, Math.max(0.45, (vp.width - 16) / size.width)) } : null),
  });

  const tables = useMemo(() => new Map(model.tables.map((t) => [t.id, t])), [model]);
  const drawn: DrawnRelation[] = useMemo(
    () =>
      model.relations.flatMap((rel) => {
        const from = tables.get(rel.from);
        const to = tables.get(rel.to);
        if (!from || !to) return [];
        const attach = attachRows(from, to, rel, expanded.has(from.id), expanded.has(to.id));
        const a = positions[from.id]!;
        const b = positions[to.id]!;
        const curve = relationCurve(a, b, rowY(a, attach.fromRow), rowY(b, attach.toRow));
        return [{ rel, from, to, attach, ...curve }];
      }),
    [model, tables, positions, expanded],
  );

  const active = hovered ?? focused;
  const related = useMemo(() => {
    const set = new Set<string>();
    const cols = new Map<string, Set<number>>();
    if (active === null) return { set, cols };
    set.add(active);
    for (const d of drawn) {
      if (d.rel.from !== active && d.rel.to !== active) continue;
      set.add(d.rel.from).add(d.rel.to);
      if (d.attach.fromRow !== null) (cols.get(d.rel.from) ?? cols.set(d.rel.from, new Set()).get(d.rel.from)!).add(d.attach.fromRow);
      if (d.attach.toRow !== null) (cols.get(d.rel.to) ?? cols.set(d.rel.to, new Set()).get(d.rel.to)!).add(d.attach.toRow);
    }
    return { set, cols };
  }, [active, drawn]);

  // Dragging a card: it moves once the pointer has travelled 4 pixels.
  const drag = useRef<{ id: string; pointer: number; x: number; y: number; origin: Point; moved: boolean } | null>(null);
  const onCardDown = (e: ReactPointerEvent<HTMLDivElement>, id: string) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    drag.current = { id, pointer: e.pointerId, x: e.clientX, y: e.clientY, origin: positions[id]!, moved: false };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onCardMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    e.stopPropagation();
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    d.moved = true;
    const p = { x: d.origin.x + dx / view.scale, y: d.origin.y + dy / view.scale };
    setDragged((prev) => ({ ...prev, [d.id]: p }));
  };
  const onCardUp = (e: ReactPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    drag.current = null;
    if (!d || d.pointer !== e.pointerId) return;
    e.stopPropagation();
    if (!d.moved) {
      setFocused((f) => (f === d.id ? null : d.id));
      return;
    }
    const p = { x: d.origin.x + (e.clientX - d.x) / view.scale, y: d.origin.y + (e.clientY - d.y) / view.scale };
    const all = { ...saved, ...dragged, [d.id]: p };
    setDragged((prev) => ({ ...prev, [d.id]: p }));
    setSaved(all);
    saveArrangement(browserStorage(), storageKey, all);
  };

  const reset = useCallback(() => {
    removeArrangement(browserStorage(), storageKey);
    setSaved({});
    setDragged({});
    setResets((n) => n + 1);
  }, [storageKey]);
  const copy = useCallback(() => sourceWithPins(source, model, positions, custom), [source, model, positions, custom]);
  const png = useCallback(
    () => (drawingRef.current ? exportDiagramPng(drawingRef.current, exportBaseName("erd", source)) : null),
    [source],
  );
  const expand = (id: string) => setExpanded((prev) => new Set(prev).add(id));

  const backgroundDown = useRef<{ x: number; y: number } | null>(null);
  const stage = (
    <div
      ref={viewport}
      className={full ? "aterd-viewport aterd-viewport--full" : "aterd-viewport"}
      style={full ? undefined : { height: Math.min(560, Math.max(160, Math.ceil(size.height * view.scale + 14))) }}
      onPointerDown={(e) => {
        backgroundDown.current = { x: e.clientX, y: e.clientY };
        panHandlers.onPointerDown(e);
      }}
      onPointerMove={panHandlers.onPointerMove}
      onPointerUp={(e) => {
        panHandlers.onPointerUp();
        const down = backgroundDown.current;
        backgroundDown.current = null;
        if (down && Math.hypot(e.clientX - down.x, e.clientY - down.y) < DRAG_THRESHOLD) setFocused(null);
      }}
    >
      <div
        ref={drawingRef}
        className="aterd-drawing"
        aria-busy={!settled}
        style={{ width: size.width, height: size.height, transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
      >
        <svg className="aterd-links" width={size.width} height={size.height} viewBox={`0 0 ${size.width} ${size.height}`}>
          {drawn.map((d, i) => {
            const lit = active !== null && (d.rel.from === active || d.rel.to === active);
            const dim = active !== null && !lit;
            return (
              <g
                key={i}
                className={["aterd-rel", lit && "aterd-rel--lit", dim && "aterd-rel--dim", d.rel.dashed && "aterd-rel--soft"].filter(Boolean).join(" ")}
                onPointerEnter={() => setHoveredRel(i)}
                onPointerLeave={() => setHoveredRel((h) => (h === i ? null : h))}
              >
                <path className="aterd-rel-hit" d={d.path} />
                <path className="aterd-rel-line" d={d.path} strokeDasharray={d.rel.dashed ? "3 5" : undefined} />
                <Mark at={d.start} into={-d.side} many={d.rel.fromMany} />
                <Mark at={d.end} into={d.side} many={d.rel.toMany} />
                <text className="aterd-rel-label" x={d.middle.x} y={d.middle.y - 6} textAnchor="middle">
                  {relationLabel(d.rel)}
                </text>
                {focused !== null && (d.rel.from === focused || d.rel.to === focused) && (
                  <circle className="aterd-pulse" r={3.5}>
                    <animateMotion dur="1.5s" repeatCount="indefinite" path={d.path} />
                  </circle>
                )}
              </g>
            );
          })}
        </svg>
        {model.tables.map((t) => {
          const p = positions[t.id]!;
          const isExpanded = expanded.has(t.id);
          const shown = shownColumns(t, isExpanded);
          const hidden = t.columns.length - shown;
          const lit = related.set.has(t.id);
          const cls = [
            "aterd-card",
            active === t.id && "aterd-card--active",
            active !== null && !lit && "aterd-card--dim",
            focused === t.id && "aterd-card--focused",
          ]
            .filter(Boolean)
            .join(" ");
          const litCols = related.cols.get(t.id);
          return (
            <div
              key={t.id}
              className={cls}
              style={{ left: p.x, top: p.y, width: CARD_WIDTH }}
              onPointerEnter={() => setHovered(t.id)}
              onPointerLeave={() => setHovered((h) => (h === t.id ? null : h))}
              onPointerDown={(e) => onCardDown(e, t.id)}
              onPointerMove={onCardMove}
              onPointerUp={onCardUp}
            >
              <div className="aterd-card-head">
                <span className="aterd-card-name">{t.id}</span>
                <span className="aterd-card-count">{`${t.columns.length} cols`}</span>
              </div>
              {t.columns.slice(0, shown).map((c, i) => {
                const key = c.keys.includes("PK") ? "pk" : c.keys.includes("FK") ? "fk" : null;
                return (
                  <div key={i} className={litCols?.has(i) ? "aterd-row aterd-row--lit" : "aterd-row"} title={c.comment}>
                    <span className={key ? `aterd-key aterd-key--${key}` : "aterd-key"}>{key ? "⚿" : ""}</span>
                    <span className="aterd-col-name">{c.name}</span>
                    <span className="aterd-col-type">{c.type}</span>
                  </div>
                );
              })}
              {hidden > 0 && (
                <button
                  type="button"
                  className="aterd-more"
                  onPointerDown={(e) => e.stopPropagation()}
                  onPointerUp={(e) => e.stopPropagation()}
                  onClick={() => expand(t.id)}
                >
                  {`… +${hidden} columns`}
                </button>
              )}
            </div>
          );
        })}
        {hoveredRel !== null && drawn[hoveredRel] && (
          <div className="aterd-tip" style={{ left: drawn[hoveredRel]!.middle.x, top: drawn[hoveredRel]!.middle.y + 8 }}>
            {relationTip(drawn[hoveredRel]!.from, drawn[hoveredRel]!.to, drawn[hoveredRel]!.rel, drawn[hoveredRel]!.attach)}
          </div>
        )}
      </div>
    </div>
  );

  if (full) {
    return (
      <FullFrame
        className="aterd-full"
        caption="entity map"
        onReset={custom ? reset : undefined}
        copy={copy}
        png={png}
        zoom={{ zoomBy: (f) => zoomBy(f), fit: fit }}
        legend={LEGEND}
        hint="hover links · click focus · drag canvas · ⌘scroll zoom"
      >
        {stage}
      </FullFrame>
    );
  }
  return (
    <CardFrame
      className="aterd-card-frame"
      title="Schema"
      summary={`(${plural(model.tables.length, "table")} · ${plural(model.relations.length, "relation")})`}
      actions={{ onReset: custom ? reset : undefined, onOpen, png, copy }}
      legend={LEGEND}
      hint="hover — relations · click — focus · drag card — move · drag — pan"
    >
      {stage}
    </CardFrame>
  );
}
