// "Insert module": a blank module, or one made of a saved flow of the library.
import { useRef } from "react";
import { useFlowLibrary } from "../flowApi";
import { toFlowDoc } from "../graph/flowDoc";
import type { SubFlow } from "../graph/flowDoc";
import { libraryChoices } from "./cardRules";
import { usePopover } from "./usePopover";
import type { Box } from "./view";

interface Props {
  anchor: Box;
  editingTitle: string;
  onInsert: (label: string, subflow: SubFlow | null) => void;
  onClose: () => void;
}

export function ModuleMenu({ anchor, editingTitle, onInsert, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const place = usePopover(ref, anchor, onClose, "[data-module-toggle]");
  const library = useFlowLibrary();
  const choices = library.data ? libraryChoices(library.data, editingTitle) : [];
  return (
    <div
      ref={ref}
      className="chip-picker module-menu"
      role="dialog"
      aria-label="Insert module"
      style={place ? { left: place.left, top: place.top } : { left: anchor.left, top: anchor.bottom + 6, visibility: "hidden" }}
    >
      <h3 className="chip-picker__head">Insert module</h3>
      <button type="button" className="chip-picker__row" onClick={() => onInsert("Module", null)}>
        <span className="chip-picker__name">Blank module</span>
        <span className="chip-picker__meta">empty sub-flow</span>
      </button>
      {library.isPending && <p className="chip-picker__note">Loading saved flows…</p>}
      {library.isError && (
        <p className="chip-picker__note" role="alert">
          Library unavailable — try again.
        </p>
      )}
      {library.isSuccess && choices.length === 0 && <p className="chip-picker__note">No saved flows yet — Save a flow to reuse it as a module.</p>}
      {choices.map((c) => (
        <button
          key={c.flowId}
          type="button"
          className="chip-picker__row"
          onClick={() => {
            const doc = toFlowDoc(c.record);
            onInsert(c.title, { title: doc.title, nodes: doc.nodes, edges: doc.edges });
          }}
        >
          <span className="chip-picker__name">{c.title}</span>
          <span className="chip-picker__meta">{c.meta}</span>
        </button>
      ))}
    </div>
  );
}
