// "Start from a template": the ready-made flows offered on an empty library.
import { useRef } from "react";
import { useModal } from "../../shell/trapFocus";
import { FLOW_TEMPLATES, type FlowTemplate } from "./templates";

export function TemplatesDialog({ onChoose, onClose }: { onChoose(t: FlowTemplate): void; onClose(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  return (
    <div className="flow-templates" role="dialog" aria-modal="true" aria-labelledby="flow-templates-title" ref={ref}>
      <div className="flow-templates__head">
        <h2 id="flow-templates-title">Start from a template</h2>
        <button type="button" aria-label="Close templates" onClick={onClose}>
          ✕
        </button>
      </div>
      <p>Working flows against what this workspace has — or close this and build on a blank canvas.</p>
      <ul className="flow-templates__cards">
        {FLOW_TEMPLATES.map((t) => (
          <li key={t.id}>
            <button type="button" onClick={() => onChoose(t)}>
              <strong>{t.title}</strong>
              <span>{t.blurb}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
