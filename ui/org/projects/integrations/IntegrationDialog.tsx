// One integration of a project: its secret, its settings, (for GitLab) the repository picker, the
// connection status, and the actions to add, replace, test or remove it.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { show } from "../../../shell/toast";
import { Dialog } from "../Dialog";
import { integrationKeys } from "../queries";
import type { Integration, ProjectSummary } from "../records";
import { connectIntegration, removeIntegration, replaceCredentials, testIntegration } from "./api";
import { filledConfig, hasStoredSecret, mainAction, missingRequired, secretPlaceholder, statusLine, takesSecret, type CatalogueEntry } from "./catalogue";
import { RepoPicker } from "./RepoPicker";
import { failureText } from "../../../core/failureText";


export function IntegrationDialog({
  project,
  entry,
  integration,
  onClose,
}: {
  project: ProjectSummary;
  entry: CatalogueEntry;
  /** The listed integration (kept fresh by the caller), or null when adding. */
  integration: Integration | null;
  onClose: () => void;
}) {
  const cache = useQueryClient();
  const adding = integration === null;
  const listKey = integrationKeys.list(project.key);
  const [secret, setSecret] = useState("");
  const [values, setValues] = useState<Record<string, string>>(() => {
    const stored = integration?.config ?? {};
    return Object.fromEntries(entry.settings.map((s) => [s.key, typeof stored[s.key] === "string" ? (stored[s.key] as string) : ""]));
  });
  const [busy, setBusy] = useState(false);
  const [addFailure, setAddFailure] = useState<string | null>(null);
  const [requestError, setRequestError] = useState<string | null>(null);
  const missing = missingRequired(entry, values);
  const state = { adding, integration, busy, addFailed: addFailure !== null, secret, missing, entry };
  const main = mainAction(state);

  const putCached = (next: Integration) =>
    cache.setQueryData<Integration[]>(listKey, (old) => {
      const list = old ?? [];
      return list.some((i) => i.name === next.name) ? list.map((i) => (i.name === next.name ? next : i)) : [...list, next];
    });
  const verdict = (next: Integration) => {
    putCached(next);
    if (next.status === "connected") {
      show(`${entry.name} connected`);
      return true;
    }
    show(`${entry.name}: ${next.error_reason || "connection failed"}`);
    return false;
  };
  const run = async (work: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setRequestError(null);
    try {
      await work();
    } catch (e) {
      const text = failureText(e, fallback);
      setRequestError(text);
      show(text);
    } finally {
      setBusy(false);
    }
  };

  const submit = () =>
    run(async () => {
      const config = filledConfig(values);
      if (adding) {
        const answer = await connectIntegration(project.key, entry.name, secret.trim(), config);
        if (answer.ok) {
          putCached(answer.integration);
          show(`${entry.name} connected`);
          onClose();
        } else {
          setAddFailure(answer.reason);
          show(`${entry.name}: ${answer.reason}`);
        }
        return;
      }
      const next = await replaceCredentials(project.key, entry.name, secret.trim(), config);
      if (verdict(next)) onClose();
      else setSecret("");
    }, adding ? `Could not update ${entry.name}` : `Could not save ${entry.name} credentials`);

  const test = () => run(async () => void verdict(await testIntegration(project.key, entry.name)), `Could not test ${entry.name}`);

  const remove = () =>
    run(async () => {
      const left = await removeIntegration(project.key, entry.name);
      cache.setQueryData(listKey, left);
      show(`Removed ${entry.name} from ${project.name}`);
      onClose();
    }, "Could not remove integration");

  const message = addFailure ?? (integration?.status === "error" ? integration.error_reason : null);
  const fields = (
    <div className="pj-int-fields">
      {takesSecret(entry) && (
        <label className="pj-field">
          <span>{integration?.field || entry.field}</span>
          <input
            type="password"
            autoComplete="off"
            value={secret}
            placeholder={secretPlaceholder(integration?.field || entry.field!, integration)}
            onChange={(e) => setSecret(e.target.value)}
          />
        </label>
      )}
      {entry.settings.map((s) => {
        const empty = s.required && !(values[s.key] ?? "").trim();
        return (
          <label key={s.key} className="pj-field">
            <span>
              {s.label}
              {s.required ? " *" : ""}
            </span>
            <input
              value={values[s.key] ?? ""}
              placeholder={s.placeholder}
              aria-invalid={empty || undefined}
              onChange={(e) => setValues((v) => ({ ...v, [s.key]: e.target.value }))}
            />
            {s.hint && <small className="pj-muted">{s.hint}</small>}
          </label>
        );
      })}
    </div>
  );
  return (
    <Dialog title={entry.name} subtitle={entry.detail} onClose={onClose}>
      <form
        className="overlay__body pj-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (main.enabled) void submit();
        }}
      >
        {entry.name === "GitLab" ? (
          <div className="pj-int-grid">
            {fields}
            <RepoPicker projectKey={project.key} integration={entry.name} />
          </div>
        ) : (
          fields
        )}
        <p className="pj-muted" role="status">
          {statusLine(state)}
        </p>
        {message && <p className="pj-error">{message}</p>}
        {requestError && (
          <p className="pj-error" role="alert">
            {requestError}
          </p>
        )}
        <div className="pj-actions">
          {missing.length > 0 && <span className="pj-muted">{missing.join(", ")} required</span>}
          {!adding && hasStoredSecret(integration) && (
            <button type="button" className="btn" disabled={busy || missing.length > 0} onClick={() => void test()}>
              {busy ? "Testing…" : "Test connection"}
            </button>
          )}
          <button type="submit" className="btn btn--primary" disabled={!main.enabled}>
            {main.label}
          </button>
        </div>
        {!adding && (
          <button type="button" className="pj-link pj-link--danger" disabled={busy} onClick={() => void remove()}>
            Remove integration from {project.name}
          </button>
        )}
      </form>
    </Dialog>
  );
}
