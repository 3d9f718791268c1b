// The chooser a step's chip opens: its agent, its reviewer, or the model or tool it is routed to.
import { useRef, useState } from "react";
import { Icon } from "../../shell/Icon";
import type { CatalogEntry, PickerAgent } from "../graph/catalog";
import type { ActionNode } from "../graph/flowDoc";
import { plural } from "../graph/rules";
import { entryIcon, entryMeta, modelGroups, toolEntries, usedCodes, type ModelGroup } from "./cardRules";
import { usePopover } from "./usePopover";
import type { Box } from "./view";

export type PickerKind = "agent" | "review" | "model" | "addmodel";

export interface OpenPicker {
  nodeId: string;
  kind: PickerKind;
  anchor: Box;
  modelId?: string;
}

const HEADINGS: Record<PickerKind, string> = {
  agent: "Run as agent",
  review: "Review by",
  model: "Model · tool",
  addmodel: "Route to — model · tool",
};

interface Props {
  picker: OpenPicker;
  node: ActionNode;
  agents: readonly PickerAgent[];
  catalog: readonly CatalogEntry[];
  degraded: boolean;
  onAgent: (agent: string) => void;
  onReview: (agent: string | null) => void;
  onModel: (model: string) => void;
  onClose: () => void;
}

export function ChipPicker({ picker, node, agents, catalog, degraded, onAgent, onReview, onModel, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const place = usePopover(ref, picker.anchor, onClose, "[data-chip]");
  const heading = HEADINGS[picker.kind];
  return (
    <div
      ref={ref}
      className="chip-picker"
      role="dialog"
      aria-label={heading}
      style={place ? { left: place.left, top: place.top } : { left: picker.anchor.left, top: picker.anchor.bottom + 6, visibility: "hidden" }}
    >
      <h3 className="chip-picker__head">{heading}</h3>
      {picker.kind === "agent" && (
        <div role="radiogroup" aria-label={heading}>
          {agents.map((a) => (
            <AgentRow key={a.id} agent={a} checked={node.agent === a.id} onPick={() => onAgent(a.id)} />
          ))}
        </div>
      )}
      {picker.kind === "review" && (
        <div role="radiogroup" aria-label={heading}>
          <button type="button" role="radio" aria-checked={!node.review} className="chip-picker__row" onClick={() => onReview(null)}>
            No review
          </button>
          {agents.map((a) => (
            <AgentRow key={a.id} agent={a} checked={node.review === a.id} onPick={() => onReview(a.id)} />
          ))}
        </div>
      )}
      {(picker.kind === "model" || picker.kind === "addmodel") && <ModelChoices node={node} catalog={catalog} degraded={degraded} onModel={onModel} />}
    </div>
  );
}

function AgentRow({ agent, checked, onPick }: { agent: PickerAgent; checked: boolean; onPick: () => void }) {
  return (
    <button type="button" role="radio" aria-checked={checked} className="chip-picker__row" onClick={onPick}>
      <span className="chip-picker__dot" style={{ background: agent.c }} aria-hidden="true" />
      {agent.name}
    </button>
  );
}

function ModelChoices({ node, catalog, degraded, onModel }: { node: ActionNode; catalog: readonly CatalogEntry[]; degraded: boolean; onModel: (model: string) => void }) {
  const [open, setOpen] = useState<string | null>(null);
  const groups = modelGroups(catalog);
  const tools = toolEntries(catalog);
  const used = node.models ?? [];
  const group = groups.find((g) => g.ep === open);
  if (group) {
    return (
      <div>
        <button type="button" className="chip-picker__row chip-picker__back" onClick={() => setOpen(null)}>
          {"← "}
          {group.name}
        </button>
        <EntryRows entries={group.entries} used={used} onModel={onModel} />
      </div>
    );
  }
  return (
    <div>
      <p className="chip-picker__section">Models</p>
      {degraded && <p className="chip-picker__note">accounts unreachable — showing the registry’s view</p>}
      {groups.length === 0 && <p className="chip-picker__note">no connected providers — connect an account on the Models screen</p>}
      {groups.map((g) => (
        <GroupRow key={g.ep} group={g} used={used} onOpen={() => setOpen(g.ep)} />
      ))}
      {tools.length > 0 && (
        <>
          <p className="chip-picker__section">Tools</p>
          <EntryRows entries={tools} used={used} onModel={onModel} />
        </>
      )}
    </div>
  );
}

function GroupRow({ group, used, onOpen }: { group: ModelGroup; used: readonly string[]; onOpen: () => void }) {
  const codes = usedCodes(group, used);
  return (
    <button type="button" className="chip-picker__row" onClick={onOpen}>
      <span className="chip-picker__dot" style={{ background: group.c }} aria-hidden="true" />
      <span className="chip-picker__name">{group.name}</span>
      <span className="chip-picker__meta">{plural(group.entries.length, "model")}</span>
      {codes && <span className="chip-picker__codes">{codes}</span>}
      <span aria-hidden="true">›</span>
    </button>
  );
}

function EntryRows({ entries, used, onModel }: { entries: readonly CatalogEntry[]; used: readonly string[]; onModel: (model: string) => void }) {
  return (
    <div role="radiogroup">
      {entries.map((e) => (
        <button key={e.id} type="button" role="radio" aria-checked={used.includes(e.id)} className="chip-picker__row" onClick={() => onModel(e.id)}>
          <span style={{ color: e.c }}>
            <Icon name={entryIcon(e)} />
          </span>
          <span className="chip-picker__name">{e.code}</span>
          <span className="chip-picker__meta">{entryMeta(e)}</span>
        </button>
      ))}
    </div>
  );
}
