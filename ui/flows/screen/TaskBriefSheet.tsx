// The task's brief, written in place, with "Run this brief".
import { useRef } from "react";
import { useModal } from "../../shell/trapFocus";

interface Props {
  brief: string;
  placeholder: string;
  running: boolean;
  onChange(brief: string): void;
  onRun(): void;
  onClose(): void;
}

export function TaskBriefSheet({ brief, placeholder, running, onChange, onRun, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  return (
    <div className="flow-brief" role="dialog" aria-modal="true" aria-labelledby="flow-brief-title" ref={ref}>
      <h2 id="flow-brief-title">Task brief</h2>
      <textarea aria-label="Task brief" rows={6} placeholder={placeholder} value={brief} onChange={(e) => onChange(e.target.value)} />
      <div className="flow-brief__actions">
        <button type="button" onClick={onClose}>
          Close
        </button>
        <button type="button" className="flow-screen__primary" disabled={running} onClick={onRun}>
          {running ? "Running…" : "Run this brief"}
        </button>
      </div>
    </div>
  );
}
