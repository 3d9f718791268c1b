import { useState, type KeyboardEvent } from "react";
import { foldLabel, foldPreview } from "../content";
import { AnsiText } from "./AnsiText";
import { toolArg } from "./toolArg";
import { editDiffRows, subAgentLook, toolViewKind } from "./toolViewRules";
import type { ToolItem } from "./transcript";

export function Spinner({ label }: { label?: string }) {
  return <span className="run-spinner" role={label ? "status" : undefined} aria-label={label} />;
}

/** A tool's result, folded to a short preview with a toggle for the rest. */
export function ToolOutput({ item }: { item: ToolItem }) {
  const [open, setOpen] = useState(false);
  if (item.result === "") return null;
  const lines = item.result.split("\n");
  const fold = foldPreview(lines);
  const label = foldLabel(fold);
  const shown = open || label === "" ? lines : fold.shown;
  return (
    <div className={item.isError ? "tool-output tool-output--error" : "tool-output"}>
      <pre className="tool-output__text">
        <AnsiText text={shown.join("\n")} />
      </pre>
      {label !== "" && (
        <button type="button" className="tool-output__toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? "▾ show less" : `… ${label} (click to expand)`}
        </button>
      )}
    </div>
  );
}

export function EditDiffView({ item, live }: { item: ToolItem; live: boolean }) {
  const { tag, rows } = editDiffRows(item.name, item.input);
  const summary = toolArg(item.input) || item.name;
  return (
    <div className="edit-diff">
      <div className="edit-diff__head">
        <span className="tool-dot" aria-hidden="true" />
        <span className="edit-diff__file">{summary}</span> <span className="edit-diff__tag">· {tag}</span>
        {!item.done && live && <Spinner label="running" />}
      </div>
      <table className="edit-diff__rows">
        <tbody>
          {rows.map((r, i) => (
            <tr key={i} className={`diff-row diff-row--${r.kind}`}>
              <td className="diff-row__no">{r.oldNo ?? ""}</td>
              <td className="diff-row__no">{r.newNo ?? ""}</td>
              <td className="diff-row__code">
                {r.kind === "del" ? "-" : "+"}
                {r.code === "" ? " " : r.code}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function SubAgentCard({ item, live }: { item: ToolItem; live: boolean }) {
  const [open, setOpen] = useState(false);
  const look = subAgentLook(item.name, item.input);
  const onKey = (e: KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "o") {
      e.preventDefault();
      setOpen((o) => !o);
    }
  };
  return (
    <div className="subagent" onKeyDown={onKey}>
      <button type="button" className="subagent__head" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span className="tool-dot" style={{ background: look.colour }} aria-hidden="true" />
        <span className="subagent__pill" style={{ background: `color-mix(in srgb, ${look.colour} 14%, transparent)`, color: `color-mix(in srgb, ${look.colour} 92%, transparent)` }}>
          {look.title}
        </span>
        {look.kind && look.description && <span className="subagent__desc">({look.description})</span>}
        {!item.done && live && (
          <span className="subagent__state">
            running <Spinner />
          </span>
        )}
        {item.done && <span className="subagent__state subagent__state--done">✓ done</span>}
      </button>
      <div className="subagent__hint">
        └ Backgrounded agent ({open ? "ctrl+o to collapse" : "↓ to manage · ctrl+o to expand"})
      </div>
      {open && <ToolOutput item={item} />}
    </div>
  );
}

/** One tool call: sub-agents and edits get their own views; anything else a call line and its output. */
export function ToolCallView({ item, live }: { item: ToolItem; live: boolean }) {
  const kind = toolViewKind(item.name, item.input);
  if (kind === "subagent") return <SubAgentCard item={item} live={live} />;
  if (kind === "diff") return <EditDiffView item={item} live={live} />;
  const classes = ["tool-call", `tool-call--${item.name.toLowerCase().replace(/[^a-z0-9_-]/g, "")}`];
  if (item.isError) classes.push("tool-call--error");
  return (
    <div className={classes.join(" ")}>
      <div className="tool-call__line">
        <span className="tool-dot" aria-hidden="true" />
        <span className="tool-call__name">{item.name}</span>(<span className="tool-call__arg">{toolArg(item.input)}</span>)
        {!item.done && live && <Spinner label="running" />}
      </div>
      <ToolOutput item={item} />
    </div>
  );
}
