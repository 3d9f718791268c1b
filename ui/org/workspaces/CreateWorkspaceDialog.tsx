import { useRef, useState } from "react";
import { useMutation } from "@tanstack/react-query";
import { Icon } from "../../shell/Icon";
import { show } from "../../shell/toast";
import { useModal } from "../../shell/trapFocus";
import { switchWorkspace } from "../switchWorkspace";
import { refreshWorkspaces } from "../workspaces";
import { createWorkspace } from "./api";
import { failureText } from "../../core/failureText";
import "./workspaces.css";



/** "Create workspace": a name, then the new workspace becomes the active one. */
export function CreateWorkspaceDialog({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  useModal(ref, onClose);
  const create = useMutation({
    mutationFn: (n: string) => createWorkspace(n),
    onSuccess: (ws) => {
      void refreshWorkspaces();
      switchWorkspace(ws.workspace_id);
      show(`Created ${ws.name} — you're in it now`);
      onClose();
    },
    onError: (e) => {
      const text = failureText(e, "Could not create workspace");
      setError(text);
      show(text);
    },
  });
  const ready = name.trim() !== "" && !create.isPending;
  const submit = () => {
    if (!ready) return;
    setError(null);
    create.mutate(name.trim());
  };

  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel" role="dialog" aria-modal="true" aria-labelledby="ws-create-title">
        <div className="overlay__head">
          <div>
            <h2 id="ws-create-title">Create workspace</h2>
            <p className="ws-muted">a separate tenant for its own tracks</p>
          </div>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <form
          className="overlay__body ws-form"
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <label className="ws-field">
            <span>Name</span>
            <input autoFocus value={name} placeholder="Client X" maxLength={80} onChange={(e) => setName(e.target.value)} />
          </label>
          {error && (
            <p className="ws-error" role="alert">
              {error}
            </p>
          )}
          <div className="ws-actions">
            <button type="button" className="btn" onClick={onClose}>
              Cancel
            </button>
            <button type="submit" className="btn btn--primary" disabled={!ready}>
              {create.isPending ? "Creating…" : "Create workspace"}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
