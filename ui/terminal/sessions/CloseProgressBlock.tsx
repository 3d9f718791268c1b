// The close's progress at the top of the session tab: header, the five steps with their details,
// merge-request and escalation links, and retry, discard or cancel as the state allows.
import { failureText } from "../../core/failureText";
import "./sessions.css";
import { useState } from "react";
import { closeActionFailure, closeView, STEP_GLYPH, type CloseRecord } from "./closeProgress";
import { openHttpsLink } from "./openLink";

interface Props {
  record: CloseRecord;
  onRetry: () => Promise<void>;
  onCancel: () => Promise<void>;
  onDiscard: () => void;
}

export function CloseProgressBlock({ record, onRetry, onCancel, onDiscard }: Props) {
  const view = closeView(record);
  const [busy, setBusy] = useState<"retry" | "cancel" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run = async (action: "retry" | "cancel") => {
    setBusy(action);
    setError(null);
    try {
      await (action === "retry" ? onRetry() : onCancel());
    } catch (e) {
      setError(failureText(e, closeActionFailure(action)));
    } finally {
      setBusy(null);
    }
  };
  return (
    <section className="ws-close" aria-labelledby="ws-close-title">
      <h3 id="ws-close-title" className="ws-close__section">
        Close &amp; finish
      </h3>
      <p className="ws-close__header" role="status">
        {view.running && (
          <span className="ws-close__mark" aria-hidden="true">
            ✽{" "}
          </span>
        )}
        {view.header}
      </p>
      <ol className="ws-close__steps">
        {view.steps.map((step) => (
          <li key={step.key} className={`ws-close__step ws-close__step--${step.state}`} data-state={step.state}>
            <span className="ws-close__glyph" aria-hidden="true">
              {STEP_GLYPH[step.state]}
            </span>
            <span>{step.label}</span>
            <span className="sr-only"> ({step.state})</span>
            {step.detail && <span className="ws-close__detail">{step.detail}</span>}
          </li>
        ))}
      </ol>
      {view.links.length > 0 && (
        <ul className="ws-close__links">
          {view.links.map((link) => (
            <li key={`${link.label}-${link.url}`}>
              <span>{link.label}</span>{" "}
              <button type="button" className="ws-link" onClick={() => void openHttpsLink(link.url)}>
                open ›
              </button>
            </li>
          ))}
        </ul>
      )}
      {view.note && <p className="ws-close__note">{view.note}</p>}
      {view.undelivered.length > 0 && (
        <div className="ws-close__undelivered">
          <p>Not published — your worktree is untouched</p>
          <ul>
            {view.undelivered.map((u) => (
              <li key={u.path}>
                <code>{u.path}</code> {u.reason}
              </li>
            ))}
          </ul>
        </div>
      )}
      {view.actions.length > 0 && (
        <div className="ws-close__actions">
          {view.actions.includes("retry") && (
            <button type="button" disabled={busy !== null} onClick={() => void run("retry")}>
              {busy === "retry" ? "retrying…" : "Retry"}
            </button>
          )}
          {view.actions.includes("discard") && (
            <button type="button" disabled={busy !== null} onClick={onDiscard}>
              Discard…
            </button>
          )}
          {view.actions.includes("cancel") && (
            <button type="button" disabled={busy !== null} onClick={() => void run("cancel")}>
              {busy === "cancel" ? "cancelling…" : "Cancel close"}
            </button>
          )}
        </div>
      )}
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
