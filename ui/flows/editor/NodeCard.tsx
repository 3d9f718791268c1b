// The cards of the editor's canvas: steps, modules, the task and the output.
import { forwardRef, memo, type ReactNode } from "react";
import type { CatalogEntry, PickerAgent } from "../graph/catalog";
import type { ActionNode, FlowNode, ModuleNode } from "../graph/flowDoc";
import type { Side } from "../graph/flowEdges";
import { costText, plural } from "../graph/rules";
import { agentFace, hasOnlyUnknownModels, modelChips, moduleFigures, reviewerWord } from "./cardRules";
import type { PickerKind } from "./ChipPicker";

const SIDES: Side[] = ["top", "right", "bottom", "left"];

export interface CardActions {
  onNodeDown: (node: FlowNode, e: React.PointerEvent) => void;
  onPortDown: (nodeId: string, e: React.PointerEvent) => void;
  onPortKey: (nodeId: string) => void;
  onChip: (nodeId: string, kind: PickerKind, el: HTMLElement, modelId?: string) => void;
  onLabel: (nodeId: string, label: string) => void;
  onDelete: (nodeId: string) => void;
  onCycle: (nodeId: string) => void;
  onOpenModule: (nodeId: string) => void;
  onOpenBrief: (nodeId: string) => void;
}

interface Props {
  node: FlowNode;
  ordinal: string | undefined;
  selected: boolean;
  dropTarget: boolean;
  /** Set to the time of a save while the save's ripple spreads from this card. */
  rippleKey: number | null;
  linkingFrom: boolean;
  catalog: readonly CatalogEntry[];
  agents: readonly PickerAgent[];
  actions: CardActions;
}

const labelOf = (node: FlowNode) => node.label ?? "";

function Ports({ node, actions, linkingFrom }: { node: FlowNode; actions: CardActions; linkingFrom: boolean }) {
  return (
    <>
      {SIDES.map((side) =>
        side === "top" ? (
          <button
            key={side}
            type="button"
            className={`node-port node-port--${side}`}
            data-port=""
            aria-label={`Connect from ${labelOf(node)}`}
            aria-pressed={linkingFrom}
            onPointerDown={(e) => actions.onPortDown(node.id, e)}
            onClick={(e) => e.detail === 0 && actions.onPortKey(node.id)}
          />
        ) : (
          <span key={side} className={`node-port node-port--${side}`} data-port="" aria-hidden="true" onPointerDown={(e) => actions.onPortDown(node.id, e)} />
        ),
      )}
    </>
  );
}

/** A title field that writes as typed and gives a blank title its default when left. */
function TitleField({ node, name, fallback, onLabel }: { node: FlowNode; name: string; fallback: string; onLabel: CardActions["onLabel"] }) {
  return (
    <input
      className="node-card__title"
      aria-label={name}
      value={labelOf(node)}
      onChange={(e) => onLabel(node.id, e.target.value)}
      onBlur={() => {
        if (labelOf(node).trim() === "") onLabel(node.id, fallback);
      }}
    />
  );
}

function DeleteButton({ node, onDelete }: { node: FlowNode; onDelete: CardActions["onDelete"] }) {
  return (
    <button type="button" className="node-card__delete" aria-label={`Delete ${labelOf(node)}`} onClick={() => onDelete(node.id)}>
      ×
    </button>
  );
}

function ActionChips({ node, catalog, agents, actions }: { node: ActionNode; catalog: readonly CatalogEntry[]; agents: readonly PickerAgent[]; actions: CardActions }) {
  const agent = agentFace(node.agent, agents);
  const reviewer = node.review ? agentFace(node.review, agents) : null;
  const iters = node.iters ?? 1;
  const chip = (kind: PickerKind, modelId?: string) => (e: React.MouseEvent<HTMLElement>) => actions.onChip(node.id, kind, e.currentTarget, modelId);
  return (
    <div className="node-card__chips">
      <button type="button" data-chip="" className="node-chip" style={{ color: agent.c }} aria-label={`Agent: ${agent.name}. Change agent`} onClick={chip("agent")}>
        {agent.name}
      </button>
      {modelChips(node, catalog).map((m) => (
        <button key={m.id} type="button" data-chip="" className="node-chip" style={{ color: m.c }} aria-label={`Model: ${m.code}. Change routing`} onClick={chip("model", m.id)}>
          {m.code}
        </button>
      ))}
      {(node.models ?? []).length === 0 && (
        <button type="button" data-chip="" className="node-chip node-chip--add" aria-label="Add a model or source" onClick={chip("addmodel")}>
          + model
        </button>
      )}
      {hasOnlyUnknownModels(node, catalog) && (
        <button type="button" data-chip="" className="node-chip node-chip--unknown" aria-label="Model: unknown. Change routing" onClick={chip("model", node.models![0])}>
          unknown
        </button>
      )}
      <button type="button" data-chip="" className="node-chip" aria-label={`Iterations: ${iters}. Click to cycle`} onClick={() => actions.onCycle(node.id)}>
        ↻ ×{iters}
      </button>
      {reviewer ? (
        <button type="button" data-chip="" className="node-chip" style={{ color: reviewer.c }} aria-label={`Review by ${reviewer.name}. Change reviewer`} onClick={chip("review")}>
          review: {reviewerWord(reviewer.name)}
        </button>
      ) : (
        <button type="button" data-chip="" className="node-chip node-chip--add" aria-label="Add a review step" onClick={chip("review")}>
          + review
        </button>
      )}
    </div>
  );
}

/** The heights of the decorative line on module cards: the same for the same label. */
function sparkHeights(seed: string): number[] {
  const ys: number[] = [];
  let h = 7;
  for (let i = 0; i < 9; i++) {
    h = (h * 31 + (seed.charCodeAt(i % Math.max(1, seed.length)) || 3)) % 997;
    ys.push(4 + (h % 16));
  }
  return ys;
}

function Sparkline({ seed }: { seed: string }) {
  const ys = sparkHeights(seed);
  return (
    <svg className="node-card__spark" viewBox="0 0 80 24" aria-hidden="true" focusable="false">
      <polyline points={ys.map((y, i) => `${i * 10},${y}`).join(" ")} fill="none" stroke="currentColor" strokeWidth="1.5" />
    </svg>
  );
}

function ModuleBody({ node, ordinal, catalog, actions }: { node: ModuleNode; ordinal: string | undefined; catalog: readonly CatalogEntry[]; actions: CardActions }) {
  const figures = moduleFigures(node, catalog);
  return (
    <>
      <div className="node-card__head">
        <span className="node-card__ordinal">{ordinal ?? "–"}</span>
        <span className="node-card__badge">flow</span>
        <TitleField node={node} name="Module title" fallback="Module" onLabel={actions.onLabel} />
        <DeleteButton node={node} onDelete={actions.onDelete} />
      </div>
      <Sparkline seed={labelOf(node)} />
      <div className="node-card__foot">
        <span>{plural(figures.steps, "step")}</span>
        <span>{costText(figures.cost)}</span>
        <button type="button" className="node-card__open" aria-label={`Open ${labelOf(node)} sub-flow`} onClick={() => actions.onOpenModule(node.id)}>
          open →
        </button>
      </div>
    </>
  );
}

/** Redrawn only when its own props change: the editor keeps nodes, handlers and catalogue stable. */
export const NodeCard = memo(
  forwardRef<HTMLDivElement, Props>(function NodeCard({ node, ordinal, selected, dropTarget, rippleKey, linkingFrom, catalog, agents, actions }, ref) {
  let body: ReactNode;
  if (node.type === "action") {
    body = (
      <>
        <div className="node-card__head">
          <span className="node-card__ordinal">{ordinal ?? "–"}</span>
          <TitleField node={node} name="Step title" fallback="Step" onLabel={actions.onLabel} />
          <DeleteButton node={node} onDelete={actions.onDelete} />
        </div>
        {node.cap && <p className="node-card__cap">{node.cap}</p>}
        <ActionChips node={node} catalog={catalog} agents={agents} actions={actions} />
      </>
    );
  } else if (node.type === "module") {
    body = <ModuleBody node={node} ordinal={ordinal} catalog={catalog} actions={actions} />;
  } else {
    const briefSet = node.type === "task" && (node.brief ?? "").trim() !== "";
    body = (
      <>
        <strong className="node-card__label">{labelOf(node)}</strong>
        {node.sub && <span className="node-card__sub">{node.sub}</span>}
        {node.type === "task" && (
          <button type="button" className="node-card__brief" aria-label="Open the task brief" onClick={() => actions.onOpenBrief(node.id)}>
            {briefSet ? "brief set · tap" : "add brief"}
          </button>
        )}
      </>
    );
  }
  const classes = ["node-card", `node-card--${node.type}`, selected && "node-card--selected", dropTarget && "node-card--target"].filter(Boolean).join(" ");
  return (
    <div
      ref={ref}
      className={classes}
      style={{ left: node.x, top: node.y }}
      data-node-id={node.id}
      role="group"
      aria-label={labelOf(node) || node.type}
      aria-current={selected ? "true" : undefined}
      onPointerDown={(e) => actions.onNodeDown(node, e)}
    >
      <Ports node={node} actions={actions} linkingFrom={linkingFrom} />
      {rippleKey !== null && <span key={rippleKey} className="node-card__ripple" aria-hidden="true" />}
      {body}
    </div>
  );
  }),
);
