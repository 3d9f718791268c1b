// The read-only overview of a flow: task, steps and modules, the models they route to and the
// result, with the live state of a followed run. Modules open into their sub-flow here only.
import { useEffect, useMemo, useRef, useState } from "react";
import { isEditableTarget } from "../../shell/shortcuts";
import type { CatalogEntry, PickerAgent } from "../graph/catalog";
import type { FlowDoc } from "../graph/flowDoc";
import { COLUMN, CANVAS, connections, cut38, modelFace, modelState, moduleFace, overviewLayout, taskLine, type LiveState } from "./overviewLayout";
import "./overview.css";

interface Props {
  flow: FlowDoc;
  catalog: readonly CatalogEntry[];
  agents: readonly PickerAgent[];
  /** The followed run's state of each node, when a run is followed. */
  live: ReadonlyMap<string, LiveState> | null;
  /** The followed run's status, for the result's glow. */
  outcome?: string | null;
  drill: boolean;
}


export function FlowOverview({ flow, catalog, agents, live, outcome = null, drill }: Props) {
  const [stack, setStack] = useState<{ title: string; flow: FlowDoc }[]>([]);
  const [stackFor, setStackFor] = useState(flow);
  if (stackFor !== flow) {
    setStackFor(flow);
    setStack([]);
  }
  const shown = stack.at(-1)?.flow ?? flow;
  const liveHere = stack.length === 0 ? live : null;
  const byId = useMemo(() => new Map(catalog.map((e) => [e.id, e])), [catalog]);
  const layout = useMemo(() => overviewLayout(shown.nodes, shown.edges), [shown]);
  const lines = useMemo(() => connections(layout, byId), [layout, byId]);
  const svg = useRef<SVGSVGElement>(null);

  useEffect(() => {
    if (stack.length === 0) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || isEditableTarget(e.target)) return;
      setStack((s) => s.slice(0, -1));
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [stack.length]);

  // Animation rests while the window is hidden.
  useEffect(() => {
    const onVisibility = () => {
      const el = svg.current;
      if (!el?.pauseAnimations) return;
      if (document.hidden) el.pauseAnimations();
      else el.unpauseAnimations();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  const stateOf = (item?: string, model?: string): LiveState | null => {
    if (!liveHere) return null;
    if (item) return liveHere.get(item) ?? "wait";
    if (model) return modelState(model, layout.items, liveHere);
    return null;
  };
  const dotsEverywhere = !liveHere && layout.items.length <= 14;
  const agentOf = (slug: string | undefined) => agents.find((a) => a.id === slug);
  const outputClass = outcome === "completed" ? " ov-terminal--glow" : outcome === "failed" || outcome === "cancelled" ? " ov-terminal--failed" : "";

  return (
    <div className="flow-overview">
      {stack.length > 0 && (
        <nav className="flow-overview__crumbs" aria-label="Sub-flow levels">
          <button type="button" onClick={() => setStack([])}>
            {flow.title}
          </button>
          {stack.map((level, i) => (
            <span key={i}>
              <span aria-hidden="true"> › </span>
              {i < stack.length - 1 ? (
                <button type="button" onClick={() => setStack((s) => s.slice(0, i + 1))}>
                  {level.title}
                </button>
              ) : (
                <span aria-current="location">{level.title}</span>
              )}
            </span>
          ))}
          <span className="flow-overview__depth">Depth {stack.length} · open a block to go deeper · Esc to go up</span>
        </nav>
      )}
      <svg ref={svg} className="flow-overview__svg" viewBox={`0 0 ${CANVAS.w} ${CANVAS.h}`} role="img" aria-label={`Overview of ${shown.title}`}>
        {lines.map((c, i) => {
          const st = stateOf(c.item, c.model);
          const moving = st === "active" || dotsEverywhere;
          return (
            <g key={c.key} className={`ov-link${st ? ` ov-link--${st}` : ""}`}>
              <path d={c.d} stroke={c.colour ?? "#71BEFD"} />
              {moving && (
                <circle r="4" fill={c.colour ?? "#71BEFD"}>
                  <animateMotion dur={`${2.4 + (i % 5) * 0.3}s`} repeatCount="indefinite" path={c.d} />
                </circle>
              )}
            </g>
          );
        })}
        <g className="ov-terminal" transform={`translate(${COLUMN.task} 500)`}>
          <circle r="46" />
          <text y="-4">{layout.task?.label ?? "Task"}</text>
          <text y="70" className="ov-sub">
            {taskLine(layout.task)}
          </text>
        </g>
        {layout.items.map(({ node, y }) => {
          const st = stateOf(node.id);
          if (node.type === "module") {
            const face = moduleFace(node, catalog);
            const opens = drill && (node.subflow?.nodes.length ?? 0) > 0;
            const open = () => opens && setStack((s) => [...s, { title: face.title, flow: { title: face.title, nodes: node.subflow!.nodes, edges: node.subflow!.edges } }]);
            return (
              <g
                key={node.id}
                data-node={node.id}
                data-state={st ?? undefined}
                className={`ov-item ov-item--module${st ? ` ov-item--${st}` : ""}`}
                transform={`translate(${COLUMN.items} ${y})`}
                role={opens ? "button" : undefined}
                tabIndex={opens ? 0 : undefined}
                aria-label={opens ? `Open ${face.title}` : undefined}
                onClick={open}
                onKeyDown={(e) => {
                  if (e.key === "Enter" || e.key === " ") {
                    e.preventDefault();
                    open();
                  }
                }}
              >
                <rect x="-148" y="-30" width="296" height="60" rx="12" />
                <text y="-4">{face.title}</text>
                <text y="16" className="ov-sub">
                  {face.line}
                </text>
              </g>
            );
          }
          const agent = agentOf(node.agent);
          return (
            <g key={node.id} data-node={node.id} data-state={st ?? undefined} className={`ov-item${st ? ` ov-item--${st}` : ""}`} transform={`translate(${COLUMN.items} ${y})`}>
              <rect x="-92" y="-30" width="184" height="60" rx="12" style={agent ? { stroke: agent.c } : undefined} />
              <text y="-4">{cut38(node.label ?? "")}</text>
              <text y="16" className="ov-sub">
                {cut38(node.cap ?? "")}
              </text>
            </g>
          );
        })}
        {layout.models.map((m) => {
          const entry = byId.get(m.id);
          const face = modelFace(m.id, entry);
          const st = stateOf(undefined, m.id);
          return (
            <g key={m.id} className={`ov-model${st ? ` ov-model--${st}` : ""}`} transform={`translate(${COLUMN.models} ${m.y})`}>
              <circle r="12" fill={entry?.c ?? "#71BEFD"} />
              <text x="22" y="-2" textAnchor="start">
                {face.code}
              </text>
              <text x="22" y="16" textAnchor="start" className="ov-sub" xmlSpace="preserve">
                {face.line}
              </text>
            </g>
          );
        })}
        <g className={`ov-terminal${outputClass}`} transform={`translate(${COLUMN.output} 500)`}>
          <circle r="30" />
          <text y="56">{layout.output?.label ?? "Result"}</text>
          <text y="76" className="ov-sub">
            {(layout.output as { sub?: string } | undefined)?.sub ?? ""}
          </text>
        </g>
      </svg>
    </div>
  );
}
