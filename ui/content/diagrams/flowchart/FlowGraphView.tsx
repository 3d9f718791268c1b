import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { exportDiagramPng } from "../export/png";
import { exportBaseName } from "../export/naming";
import { requestLayout } from "../layout/client";
import type { Box } from "../layout/layered";
import { CardFrame, FullFrame } from "../viewer/frame";
import { useCanvas } from "../viewer/useCanvas";
import { useStepwise } from "../viewer/useStepwise";
import { edgeShape } from "./edges";
import { flowGrid, nodeSize, type FlowModel } from "./model";
import "./flow.css";

interface Props {
  source: string;
  model: FlowModel;
  variant: "inline" | "full";
  onOpen: () => void;
}

interface Placement {
  nodes: Record<string, { x: number; y: number }>;
  groups: Record<string, Box>;
  width: number;
  height: number;
}

/** How long the view waits for the layout before it shows the grid. */
export const GRID_AFTER_MS = 400;
/** Nodes and edges mounted per frame: a large drawing takes several frames, none of them long. */
export const DRAWN_PER_FRAME = 120;

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;
const LEGEND = ["▣ node · ▢ group · → call · ⇢ async"];
const HINT = "hover — path · drag — pan · ⌘scroll — zoom";

/** The flowchart view: nested layered layout, curved edges, path highlighting on hover. */
export default function FlowGraphView({ source, model, variant, onOpen }: Props) {
  const full = variant === "full";
  const grid = useMemo<Placement>(() => ({ ...flowGrid(model), groups: {} }), [model]);
  // `placed` is null when the layout failed or placed nothing: the grid stays.
  const [answer, setAnswer] = useState<{ request: number; placed: Placement | null } | null>(null);
  const [requested, setRequested] = useState(0);
  // The request whose wait for the layout ran out: its grid is shown meanwhile.
  const [gridDue, setGridDue] = useState(0);
  const [hovered, setHovered] = useState<string | null>(null);
  const drawingRef = useRef<HTMLDivElement>(null);

  const request = useRef(0);
  useEffect(() => {
    const id = ++request.current;
    setRequested(id);
    const wait = setTimeout(() => setGridDue(id), GRID_AFTER_MS);
    requestLayout({
      kind: "nested",
      direction: model.direction,
      groups: model.groups.map((g) => ({ id: g.id, parent: g.parent })),
      nodes: model.nodes.map((n) => ({ id: n.id, ...nodeSize(n.label), group: n.group })),
      edges: model.edges.map((e) => ({ source: e.from, target: e.to })),
    }).then(
      (placed) => {
        if (id === request.current) setAnswer({ request: id, placed: Object.keys(placed.nodes).length > 0 ? placed : null });
      },
      () => {
        if (id === request.current) setAnswer({ request: id, placed: null });
      },
    );
    return () => clearTimeout(wait);
  }, [model]);

  const settled = answer !== null && answer.request === requested;
  // Nothing is drawn until the layout answers, or until the wait for it runs out: a drawing placed
  // on the grid and moved a moment later would be laid out and painted twice.
  const placement = settled ? (answer.placed ?? grid) : gridDue === requested ? grid : null;
  const at = placement ?? grid;
  const parts = placement === null ? 0 : Math.ceil((model.nodes.length + model.edges.length) / DRAWN_PER_FRAME);
  const drawnParts = useStepwise(parts, placement === null ? null : model);
  const nodesDrawn = parts === 0 ? 0 : Math.ceil((model.nodes.length * drawnParts) / parts);
  const edgesDrawn = parts === 0 ? 0 : Math.ceil((model.edges.length * drawnParts) / parts);
  const size = { width: Math.max(1, at.width), height: Math.max(1, at.height) };
  const { viewport, view, zoomBy, fit, panHandlers } = useCanvas({
    drawing: size,
    home: { x: 8, y: 6, scale: 1 },
    fit: { inset: 24, marginX: 12, marginY: 12, min: 0.08, max: 1 },
    bounds: (scale) => [Math.min(0.2, scale), 2],
    wheelFactor: (dy) => Math.exp(-0.0015 * dy),
    untouched: full ? undefined : (vp) => (vp.width > 0 ? { x: 8, y: 6, scale: Math.min(1, Math.max(0.2, (vp.width - 16) / size.width)) } : null),
    fitOnChange: full,
  });

  const boxes = useMemo(() => {
    const out = new Map<string, Box>();
    for (const n of model.nodes) {
      const p = at.nodes[n.id] ?? { x: 0, y: 0 };
      out.set(n.id, { ...p, ...nodeSize(n.label) });
    }
    return out;
  }, [model, at]);

  const lit = useMemo(() => {
    if (hovered === null) return null;
    const nodes = new Set([hovered]);
    for (const e of model.edges) {
      if (e.from === hovered) nodes.add(e.to);
      if (e.to === hovered) nodes.add(e.from);
    }
    const groups = new Set<string>();
    for (const id of nodes) {
      let g = model.nodes.find((n) => n.id === id)?.group ?? null;
      while (g !== null && !groups.has(g)) {
        groups.add(g);
        g = model.groups.find((x) => x.id === g)?.parent ?? null;
      }
    }
    return { nodes, groups };
  }, [hovered, model]);

  // The drawing itself changes with the placement and the hover only: panning and zooming move
  // its frame and leave its nodes and edges alone.
  const drawing = useMemo(
    () => (
      <>
        {(placement === null ? [] : model.groups).map((g) => {
          const b = at.groups[g.id];
          if (!b) return null;
          const dim = lit !== null && !lit.groups.has(g.id);
          return (
            <div
              key={g.id}
              className={dim ? "hcx-flowf-group hcx-flowf-group--dim" : "hcx-flowf-group"}
              style={{ left: b.x, top: b.y, width: b.width, height: b.height }}
            >
              <span className="hcx-flowf-group-title">{g.title}</span>
            </div>
          );
        })}
        <svg className="hcx-flowf-links" width={size.width} height={size.height} viewBox={`0 0 ${size.width} ${size.height}`}>
          {model.edges.slice(0, edgesDrawn).map((e, i) => {
            const a = boxes.get(e.from);
            const b = boxes.get(e.to);
            if (!a || !b || e.from === e.to) return null;
            const s = edgeShape(a, b);
            const on = lit !== null && (e.from === hovered || e.to === hovered);
            const cls = ["hcx-flowf-edge", e.dashed && "hcx-flowf-edge--async", on && "hcx-flowf-edge--lit", lit !== null && !on && "hcx-flowf-edge--dim"];
            return (
              <g key={i} className={cls.filter(Boolean).join(" ")}>
                <path d={s.path} strokeDasharray={e.dashed ? "5 4" : undefined} />
                <polygon points={s.head} />
                {e.label !== "" && (
                  <text x={s.label.x} y={s.label.y} textAnchor="middle">
                    {e.label}
                  </text>
                )}
              </g>
            );
          })}
        </svg>
        {model.nodes.slice(0, nodesDrawn).map((n) => {
          const b = boxes.get(n.id)!;
          const [title, ...rest] = n.label.split("\n");
          const cls = [
            "hcx-flowf-node",
            n.term && "hcx-flowf-node--term",
            hovered === n.id && "hcx-flowf-node--active",
            lit !== null && !lit.nodes.has(n.id) && "hcx-flowf-node--dim",
          ];
          return (
            <div
              key={n.id}
              className={cls.filter(Boolean).join(" ")}
              style={{ left: b.x, top: b.y, width: b.width, height: b.height }}
              onPointerEnter={() => setHovered(n.id)}
              onPointerLeave={() => setHovered((h) => (h === n.id ? null : h))}
            >
              <span className="hcx-flowf-node-title">{title}</span>
              {rest.length > 0 && <span className="hcx-flowf-node-sub">{rest.join(" · ")}</span>}
            </div>
          );
        })}
      </>
    ),
    [model, placement, at, boxes, lit, hovered, size.width, size.height, nodesDrawn, edgesDrawn],
  );

  const copy = useCallback(() => source, [source]);
  const png = useCallback(
    () => (drawingRef.current ? exportDiagramPng(drawingRef.current, exportBaseName("graph", source)) : null),
    [source],
  );

  const stage = (
    <div
      ref={viewport}
      className={full ? "hcx-flowf-viewport hcx-flowf-viewport--full" : "hcx-flowf-viewport"}
      style={full ? undefined : { height: Math.min(560, Math.max(140, Math.ceil(size.height * view.scale + 12))) }}
      {...panHandlers}
    >
      <div
        ref={drawingRef}
        className="hcx-flowf-drawing"
        aria-busy={!settled || drawnParts < parts}
        style={{ width: size.width, height: size.height, transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})` }}
      >
        {drawing}
      </div>
    </div>
  );

  if (full) {
    return (
      <FullFrame
        className="hcx-flowf-full"
        caption="graph"
        copy={copy}
        png={png}
        zoom={{ zoomBy: (f) => zoomBy(f), fit: fit }}
        hint={HINT}
      >
        {stage}
      </FullFrame>
    );
  }
  const groups = model.groups.length > 0 ? ` · ${plural(model.groups.length, "group")}` : "";
  return (
    <CardFrame
      className="hcx-flowf-card"
      title="Graph"
      summary={`(${plural(model.nodes.length, "node")} · ${plural(model.edges.length, "link")}${groups})`}
      actions={{ onOpen, png, copy }}
      legend={LEGEND}
      hint={HINT}
    >
      {stage}
    </CardFrame>
  );
}
