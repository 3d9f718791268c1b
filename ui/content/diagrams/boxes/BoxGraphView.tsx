import { useCallback, useMemo, useRef, useState } from "react";
import { exportDiagramPng } from "../export/png";
import { exportBaseName } from "../export/naming";
import { CopyButton, PngButton } from "../viewer/frame";
import type { Box } from "./grid";
import type { BoxGraph } from "./graph";
import "../viewer/viewer.css";
import "./boxes.css";

const COL = 8.4;
const ROW = 19;
const PAD_X = 12;
const PAD_Y = 8;

const cellX = (c: number) => PAD_X + c * COL + COL / 2;
const cellY = (r: number) => PAD_Y + r * ROW + ROW / 2;
const rectOf = (b: Box) => ({ x: cellX(b.c1), y: cellY(b.r1), width: (b.c2 - b.c1) * COL, height: (b.r2 - b.r1) * ROW });
const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

/** A recognised box graph drawn on the text's own grid. */
export default function BoxGraphView({ source, graph }: { source: string; graph: BoxGraph }) {
  const [asText, setAsText] = useState(false);
  const [hovered, setHovered] = useState<number | null>(null);
  const drawingRef = useRef<HTMLDivElement>(null);
  const width = graph.width * COL + 24;
  const height = graph.height * ROW + 16;

  const lit = useMemo(() => {
    if (hovered === null) return null;
    const boxes = new Set([hovered]);
    const edges = new Set<number>();
    graph.edges.forEach((e, i) => {
      if (e.from === hovered || e.to === hovered) {
        edges.add(i);
        boxes.add(e.from).add(e.to);
      }
    });
    return { boxes, edges };
  }, [hovered, graph]);

  const nodes = graph.boxes.filter((b) => b.kind === "node").length;
  const groups = graph.boxes.length - nodes;
  const summary = `(${plural(nodes, "node")} · ${plural(graph.edges.length, "link")}${groups ? ` · ${plural(groups, "group")}` : ""})${graph.heading ? ` · ${graph.heading}` : ""}`;
  const copy = useCallback(() => source, [source]);
  const png = useCallback(
    () => (drawingRef.current ? exportDiagramPng(drawingRef.current, exportBaseName("graph", source)) : null),
    [source],
  );

  return (
    <section className="hcx-card agr-card" aria-label="Graph">
      <header className="hcx-card-head">
        <span className="hcx-card-title">Graph</span>
        <span className="hcx-card-summary">{summary}</span>
        <span className="hcx-card-buttons">
          {!asText && <PngButton run={png} label="Download diagram as PNG" />}
          <button type="button" className="hcx-btn" aria-pressed={asText} onClick={() => setAsText((v) => !v)}>
            {asText ? "as cards" : "as text"}
          </button>
          <CopyButton text={copy} label="Copy diagram source" />
        </span>
      </header>
      {asText ? (
        <pre className="hcx-source">{source}</pre>
      ) : (
        <div className="agr-scroll">
          <div ref={drawingRef} className="agr-drawing" style={{ width, height }}>
            {graph.boxes.map((b, i) => {
              if (b.kind !== "group") return null;
              const r = rectOf(b.group.box);
              const dim = lit !== null && !lit.boxes.has(i);
              return (
                <div
                  key={i}
                  className={["agr-group", lit?.boxes.has(i) && "agr-box--lit", dim && "agr-box--dim"].filter(Boolean).join(" ")}
                  style={{ left: r.x, top: r.y, width: r.width, height: r.height }}
                  onPointerEnter={() => setHovered(i)}
                  onPointerLeave={() => setHovered((h) => (h === i ? null : h))}
                >
                  <div className="agr-group-title">{b.group.title}</div>
                  {b.group.sub && <div className="agr-sub">{b.group.sub}</div>}
                  {b.group.foot && <div className="agr-group-foot">{b.group.foot}</div>}
                </div>
              );
            })}
            <svg className="agr-links" width={width} height={height} viewBox={`0 0 ${width} ${height}`}>
              {graph.edges.map((e, i) => {
                const pts = e.points.map((p) => [cellX(p.c), cellY(p.r)] as const);
                const [ax, ay] = pts[pts.length - 2]!;
                const [bx, by] = pts[pts.length - 1]!;
                const len = Math.hypot(bx - ax, by - ay) || 1;
                const ux = (bx - ax) / len;
                const uy = (by - ay) / len;
                const head = `${bx},${by} ${bx - ux * 8 - uy * 4},${by - uy * 8 + ux * 4} ${bx - ux * 8 + uy * 4},${by - uy * 8 - ux * 4}`;
                let best = 0;
                let bestLen = -1;
                for (let k = 1; k < pts.length; k++) {
                  const l = Math.hypot(pts[k]![0] - pts[k - 1]![0], pts[k]![1] - pts[k - 1]![1]);
                  if (l > bestLen) {
                    bestLen = l;
                    best = k;
                  }
                }
                const [px, py] = pts[best - 1]!;
                const [qx, qy] = pts[best]!;
                const vertical = px === qx;
                const cls = ["agr-edge", lit?.edges.has(i) && "agr-edge--lit", lit !== null && !lit.edges.has(i) && "agr-box--dim"];
                return (
                  <g key={i} className={cls.filter(Boolean).join(" ")}>
                    <polyline points={pts.map((p) => p.join(",")).join(" ")} />
                    <polygon points={head} />
                    {e.label && (
                      <text
                        x={vertical ? px + 10 : (px + qx) / 2}
                        y={vertical ? (py + qy) / 2 : py - 8}
                        textAnchor={vertical ? "start" : "middle"}
                        dominantBaseline="central"
                      >
                        {e.label}
                      </text>
                    )}
                  </g>
                );
              })}
            </svg>
            {graph.boxes.map((b, i) => {
              if (b.kind !== "node") return null;
              const r = rectOf(b.node.box);
              const [title, ...rest] = b.node.label;
              const cls = ["agr-node", b.node.terminal && "agr-node--terminal", lit?.boxes.has(i) && "agr-box--lit", lit !== null && !lit.boxes.has(i) && "agr-box--dim"];
              return (
                <div
                  key={i}
                  className={cls.filter(Boolean).join(" ")}
                  style={{ left: r.x, top: r.y, width: r.width, height: r.height }}
                  onPointerEnter={() => setHovered(i)}
                  onPointerLeave={() => setHovered((h) => (h === i ? null : h))}
                >
                  <div className="agr-node-title">{title}</div>
                  {rest.length > 0 && <div className="agr-sub">{rest.join(" · ")}</div>}
                </div>
              );
            })}
          </div>
          {graph.notes.length > 0 && (
            <ul className="agr-notes">
              {graph.notes.map((n, i) => (
                <li key={i}>{`▪ ${n}`}</li>
              ))}
            </ul>
          )}
        </div>
      )}
      <footer className="hcx-card-foot">
        <span>▣ node · ▢ group · → link</span>
        <span className="hcx-card-hint">hover — path · as text — the model&apos;s own art</span>
      </footer>
    </section>
  );
}
