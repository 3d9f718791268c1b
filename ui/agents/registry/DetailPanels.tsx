// The panels of one agent's detail; each loads and fails on its own.
import type { ReactNode } from "react";
import { QueryView } from "../../core/QueryView";
import { counted, dayText, scopeLabel } from "../display";
import { useAgentVersions } from "../queries";
import { isSharedScope, type AgentDetail } from "../records";
import { changelogEntries, isCurrentRelease } from "./rules";

export function Panel({ title, note, wide, children }: { title: string; note?: ReactNode; wide?: boolean; children: ReactNode }) {
  const id = `agent-panel-${title.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`;
  return (
    <section className={`agent-panel${wide ? " agent-panel--wide" : ""}`} aria-labelledby={id}>
      <header className="agent-panel__head">
        <h3 id={id}>{title}</h3>
        {note ? <span className="agent-panel__note">{note}</span> : null}
      </header>
      {children}
    </section>
  );
}

export function PromptHistoryPanel({ agent }: { agent: AgentDetail }) {
  const commits = agent.prompt_history;
  return (
    <Panel title="Prompt history" note={commits.length > 0 ? `git · ${counted(commits.length, "commit")}` : "read-only"}>
      <p className="agents-muted">
        <code>{agent.prompt.rel_path || agent.prompt.path}</code> · {scopeLabel(agent.scope)}
      </p>
      {commits.length === 0 ? (
        <p className="agents-muted">
          {isSharedScope(agent.scope)
            ? "History not yet imported for this install."
            : "Not version-controlled in the Halcyr repo — a local agent definition."}
        </p>
      ) : (
        <ol className="agent-commits">
          {commits.map((c, i) => (
            <li key={c.sha}>
              <code>{c.sha.slice(0, 7)}</code>
              {i === 0 && <span className="agent-tag">HEAD</span>}
              <span className="agents-muted"> {dayText(c.date)}</span>
              <div>{c.subject}</div>
              <div className="agents-muted">committed by {c.author}</div>
            </li>
          ))}
        </ol>
      )}
    </Panel>
  );
}

export function SharingPanel({ agent }: { agent: AgentDetail }) {
  const shared = isSharedScope(agent.scope);
  return (
    <Panel title="Sharing & access">
      <div className="agent-pills" aria-label="Scope">
        <span className={`agent-pill${shared ? "" : " is-lit"}`}>Private</span>
        <span className={`agent-pill${shared ? " is-lit" : ""}`}>Shared</span>
      </div>
      <div className="agent-owner">
        <span className="agent-owner__badge" aria-hidden="true">YOU</span>
        <span>
          <strong>You</strong>
          <span className="agents-muted"> single-user install · owns every agent</span>
        </span>
        <span className="agent-tag">owner</span>
      </div>
      <p>
        {shared ? (
          <>
            <em>Shared</em> — a core agent, shared across tracks via the halcyr-ecosystem core repo.
          </>
        ) : (
          <>
            <em>Mine</em> — a local agent, lives in this install only.
          </>
        )}
      </p>
    </Panel>
  );
}

export function TrainingPanel({ agent }: { agent: AgentDetail }) {
  const entries = changelogEntries(agent.changelog);
  const revisions = agent.prompt_history.length;
  return (
    <Panel title="Training" note="prompt refinement">
      <p className="agents-note">
        Training an agent <em>is editing its prompt</em> — there is no separate model. The agent is its system prompt plus an appended <em>knowledge.md</em>{" "}
        of rules, committed to git.
      </p>
      <h4>Recently appended</h4>
      {entries.length === 0 ? (
        <p className="agents-muted">No CHANGELOG entries yet.</p>
      ) : (
        <ul className="agent-changelog">
          {entries.map((e, i) => (
            <li key={i}>{e}</li>
          ))}
        </ul>
      )}
      <p className="agents-muted">
        {revisions} prompt revision{revisions === 1 ? "" : "s"} in git — committed automatically
      </p>
    </Panel>
  );
}

export function ReleasesPanel({ agent }: { agent: AgentDetail }) {
  const versions = useAgentVersions(agent.id);
  const note = versions.data && versions.data.length > 0 ? counted(versions.data.length, "version") : "from /train";
  return (
    <Panel title="Releases" note={note}>
      <p className="agents-note">
        Released versions of this agent — DB-native records minted by <code>/train</code> on release (artifact + provenance), <em>not git tags</em>. The{" "}
        <em>CURRENT</em> one is what a run loads.
      </p>
      <QueryView query={versions} loading="Loading releases…" className="agents-muted">
        {(releases) =>
          releases.length === 0 ? (
            <p className="agents-muted">No released versions yet — this agent has never been through /train.</p>
          ) : (
            <ul className="agent-releases">
              {releases.map((v) => (
                <li key={v.version}>
                  <strong>{v.version}</strong>
                  {isCurrentRelease(v, agent.version) && <span className="agent-tag agent-tag--current">CURRENT</span>}
                  {v.published_at ? <span className="agents-muted"> {v.published_at.slice(0, 10)}</span> : null}
                  <div className="agents-muted">
                    {v.status}
                    {v.schema_compat ? ` · compat ${v.schema_compat}` : ""}
                  </div>
                  {v.artifact_sha256 ? <div className="agents-muted">artifact {v.artifact_sha256.slice(0, 12)}</div> : null}
                </li>
              ))}
            </ul>
          )
        }
      </QueryView>
    </Panel>
  );
}

const SCAFFOLD: Array<[string, keyof NonNullable<AgentDetail["memory"]>]> = [
  ["IDENTITY.md", "has_identity"],
  ["WORKSHOP.md", "has_workshop"],
  ["HOT-CACHE.md", "has_hot_cache"],
];

export function ProjectAccessPanel({ agent, onOpenGraph }: { agent: AgentDetail; onOpenGraph: () => void }) {
  return (
    <Panel
      title="Project access & data"
      wide
      note={
        <button type="button" className="agents-link" onClick={onOpenGraph}>
          Edit project access in the graph →
        </button>
      }
    >
      <p className="agents-note">
        Prompt &amp; knowledge are <em>git-versioned</em> in the Halcyr repo; the agent orients on the real domains &amp; memory below — nothing is bound that
        isn’t on disk.
      </p>
      <div className="agent-columns">
        <div>
          <h4>Prompt &amp; knowledge · git</h4>
          <code>{agent.prompt.path}</code>
          {agent.memory ? <code>agents/{agent.id}/knowledge/</code> : null}
        </div>
        <div>
          <h4>Knowledge domains · indexed</h4>
          {agent.knowledge_domains.length === 0 ? (
            <p className="agents-muted">no indexed domains — deterministic agent</p>
          ) : (
            <ul>
              {agent.knowledge_domains.map((d) => (
                <li key={d.name}>
                  {d.name} <span className="agents-muted">{d.file_count} files</span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div>
          <h4>Memory scaffold</h4>
          {agent.memory ? (
            <ul>
              {SCAFFOLD.map(([file, flag]) => (
                <li key={file}>
                  {file} <span className="agents-muted">{agent.memory![flag] ? "present" : "absent"}</span>
                </li>
              ))}
            </ul>
          ) : (
            <p className="agents-muted">no persistent memory scaffold</p>
          )}
        </div>
      </div>
    </Panel>
  );
}

export function MergeReviewPanel({ agent }: { agent: AgentDetail }) {
  const commits = agent.prompt_history.slice(0, 5);
  return (
    <Panel title="Codex-merge · review" wide note="git commits — reviewed in the repo">
      <p className="agents-note">
        This agent commits its learning through the <em>codex-merge protocol</em> — each change lands as a git commit you review in the repo. There is no kestrow
        merge-request queue.
      </p>
      {commits.length === 0 ? (
        <p className="agents-muted">No commits for this agent’s prompt in the Halcyr repo.</p>
      ) : (
        <ul className="agent-merge">
          {commits.map((c, i) => (
            <li key={c.sha} className={i === 0 ? "is-newest" : undefined}>
              <div>
                <code>{c.sha.slice(0, 7)}</code> · {c.subject}
              </div>
              <div className="agents-muted">{[agent.prompt.rel_path || agent.prompt.path, c.date.slice(0, 10), c.author].join(" · ")}</div>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}
