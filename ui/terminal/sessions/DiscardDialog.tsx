// "Discard {slug}?": removes the session's worktree after saying what is lost, offering
// "Close & finish" instead; a refusal shows its reason and turns the button into a forced discard.
import { failureText } from "../../core/failureText";
import "./sessions.css";
import { useRef, useState } from "react";
import { useModal } from "../../shell/trapFocus";

interface Props {
  slug: string;
  onClose: () => void;
  onCloseInstead: () => void;
  /** Sends the discard; rejects with the refusal. */
  onDiscard: (force: boolean) => Promise<void>;
}

export function DiscardDialog({ slug, onClose, onCloseInstead, onDiscard }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const [busy, setBusy] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const discard = async () => {
    setBusy(true);
    try {
      await onDiscard(refusal !== null);
    } catch (e) {
      setRefusal(failureText(e, "the server refused the discard"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel ws-discard" role="dialog" aria-modal="true" aria-labelledby="ws-discard-title">
        <div className="overlay__head">
          <h2 id="ws-discard-title">Discard {slug}?</h2>
          <button type="button" className="icon-button" title="close (Esc)" aria-label="close (Esc)" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="overlay__body">
          <p>Discarding removes this session’s worktree. Anything not yet committed and pushed goes with it, and there is no undo.</p>
          <p>
            <strong>Close &amp; finish</strong> delivers the work first — it commits and pushes every repo, opens merge requests into <code>dev</code>, and publishes loose
            notes to the brain before removing anything.
          </p>
          <p>Your conversation history is kept either way.</p>
          {refusal && (
            <p className="ws-error" role="alert">
              {refusal}
            </p>
          )}
          <div className="ws-discard__actions">
            <button type="button" onClick={onCloseInstead} disabled={busy}>
              Close &amp; finish instead
            </button>
            <button type="button" className="ws-danger" onClick={() => void discard()} disabled={busy}>
              {busy ? "discarding…" : refusal ? "Discard anyway" : "Discard"}
            </button>
            <button type="button" onClick={onClose}>
              Cancel
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
