// The sessions of the workspace that can be attached: active ones at once, dormant ones after
// the service reopens them.
import { useState } from "react";
import { isReaped, type WorkSession } from "../wire/records";

interface Props {
  sessions: readonly WorkSession[] | undefined;
  loading: boolean;
  error: string | null;
  onAttach: (session: WorkSession) => Promise<void>;
  onClose: () => void;
}

export function SessionList({ sessions, loading, error, onAttach, onClose }: Props) {
  const [busy, setBusy] = useState<string | null>(null);
  const shown = (sessions ?? []).filter((s) => s.slug && !isReaped(s));
  return (
    <section className="term-sessions" aria-label="work sessions" onKeyDown={(e) => e.key === "Escape" && onClose()}>
      <h2>work sessions</h2>
      {error && <p role="alert">{error}</p>}
      {loading && !sessions && <p>loading sessions…</p>}
      {sessions && shown.length === 0 && <p>no work sessions in this workspace</p>}
      <ul>
        {shown.map((s) => (
          <li key={s.work_session_id ?? s.slug}>
            <button
              type="button"
              disabled={busy !== null}
              onClick={() => {
                setBusy(s.slug!);
                void onAttach(s).finally(() => setBusy(null));
              }}
            >
              <span className="term-tab-slug">{s.slug}</span>
              <span className="term-tab-meta"> {[s.project_ref, s.epic_ref, s.branch].filter(Boolean).join(" ▸ ")}</span>
              <span className="term-tag">{busy === s.slug ? "opening…" : s.status === "dormant" ? "resume" : (s.status ?? "")}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
