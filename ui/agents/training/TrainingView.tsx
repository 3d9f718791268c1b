// An agent's training: what it knows and how it was trained, the proposal of a
// governed round from the operator's guidance, and the rounds so far.
import { useState } from "react";
import { useNavigate } from "react-router";
import { ProblemBanner } from "../../core/ProblemBanner";
import { QueryView } from "../../core/QueryView";
import { agentDisplayName, agentInitials } from "../display";
import { DictateButton } from "./DictateButton";
import { useAgent } from "../queries";
import type { AgentDetail } from "../records";
import { useProposeTrainingRound, useTrainingRounds } from "./queries";
import { changelogEntries, changelogHead, domainBars, roundStatusColour, roundText, trainCommand, withProposed } from "./rules";
import "./training.css";

export interface TrainingViewProps {
  agentId: string;
  /** Closes the view; without it "‹ Registry" goes to the registry. */
  onClose?: () => void;
}

export function TrainingView({ agentId, onClose }: TrainingViewProps) {
  const agent = useAgent(agentId);
  const navigate = useNavigate();
  const close = onClose ?? (() => navigate("/agents"));
  const name = agentDisplayName(agentId, agent.data?.name);
  return (
    <section className="tv" aria-label="Training">
      <header className="tv__top">
        <button type="button" className="btn" onClick={close}>
          ‹ Registry
        </button>
        <h1 className="tv__title">
          Training <span className="tv__muted">· {name}</span>
        </h1>
      </header>
      <QueryView query={agent} loading="Loading training…" className="tv__state">
        {(detail) => <TrainingBody agentId={agentId} agent={detail} name={name} />}
      </QueryView>
    </section>
  );
}

function TrainingBody({ agentId, agent, name }: { agentId: string; agent: AgentDetail; name: string }) {
  const [guidance, setGuidance] = useState("");
  const rounds = useTrainingRounds(agentId);
  const propose = useProposeTrainingRound(agentId);
  const domains = agent.knowledge_domains ?? [];
  const commits = agent.prompt_history ?? [];
  const bars = domainBars(domains);
  const send = () => propose.mutate({ guidance: guidance.trim() });
  const listed = withProposed(rounds.data ?? [], propose.data);
  const log = changelogHead(agent.changelog);

  return (
    <div className="tv__body">
      <div className="tv__hero">
        <div className="tv__avatar" aria-hidden="true">
          {agentInitials(agentId, agent.name)}
        </div>
        <div>
          <div className="tv__kicker">training · prompt refinement · governed</div>
          <h2 className="tv__name">
            {name}
            {agent.version ? <span className="tv__muted"> v{agent.version}</span> : null}
          </h2>
          <p className="tv__lede">
            Training an agent <em>is refining its prompt</em> through the governed <em>/train</em> pipeline (Training Standard → a
            reviewed merge request) — there is no separate model, and the kestrow never edits the prompt directly. Tell Halcyr what to
            teach, then run it.
          </p>
        </div>
      </div>

      <div className="tv__panel">
        <label className="tv__label" htmlFor="tv-guidance">
          What should it learn? <span className="tv__muted">· or leave blank to learn only from signals</span>
        </label>
        <div className="tv__field">
          <textarea
            id="tv-guidance"
            aria-label="Training guidance"
            rows={3}
            placeholder="e.g. When a tie-break is ambiguous, resolve to the lower tier and patch the code — never edit the contract."
            value={guidance}
            onChange={(e) => setGuidance(e.target.value)}
          />
          <DictateButton label="Dictate guidance" onTranscript={setGuidance} />
        </div>
        <code className="tv__command" data-testid="train-command">
          {trainCommand(agentId, guidance)}
        </code>
      </div>

      <div className="tv__panel">
        <h3 className="tv__heading">Signals Halcyr already has</h3>
        <dl className="tv__figures">
          <Figure label="Knowledge domains" note="indexed areas of expertise" value={domains.length} strong />
          <Figure label="Knowledge files" note="notes the agent draws on" value={domains.reduce((s, d) => s + d.file_count, 0)} />
          <Figure label="Prompt commits" note="governed refinements (git)" value={commits.length} />
          <Figure label="Changelog entries" note="recorded training passes" value={changelogEntries(agent.changelog)} />
        </dl>
        <div className="tv__run">
          <button type="button" className="btn btn--primary" disabled={propose.isPending} onClick={send}>
            {propose.isPending ? "Proposing…" : "Run training pass"}
          </button>
          <p className="tv__note">
            Proposes a governed training round from your guidance + these signals. Halcyr drafts the refinement, dry-runs it, and opens a
            merge request — <em>nothing self-edits</em>; sir approves the release. Nothing on this screen changes until then.
          </p>
        </div>
        {propose.isError && <ProblemBanner error={propose.error} onRetry={send} />}
      </div>

      <div className="tv__panel">
        <h3 className="tv__heading">
          Training rounds <span className="tv__muted">· governed proposals · sir approves the release</span>
        </h3>
        {rounds.isPending ? (
          <p className="tv__muted" role="status">
            Loading rounds…
          </p>
        ) : rounds.isError ? (
          <ProblemBanner error={rounds.error} onRetry={() => void rounds.refetch()} />
        ) : listed.length === 0 ? (
          <p className="tv__muted">No training rounds yet. Run a pass above to propose the first one.</p>
        ) : (
          <ul className="tv__rounds" aria-label="Training rounds">
            {listed.map((r) => (
              <li key={r.round_id} className="tv__round">
                <code>{r.round_id}</code>
                <span className="tv__pill" style={{ color: roundStatusColour(r.status), borderColor: roundStatusColour(r.status) }}>
                  {r.status}
                </span>
                <span className="tv__muted">{r.created_at.slice(0, 10)}</span>
                <span className="tv__round-text">{roundText(r)}</span>
              </li>
            ))}
          </ul>
        )}
      </div>

      <div className="tv__pair">
        <div className="tv__panel">
          <h3 className="tv__heading">
            What it knows <span className="tv__muted">indexed knowledge</span>
          </h3>
          {bars.length === 0 ? (
            <p className="tv__muted">No knowledge domains indexed yet.</p>
          ) : (
            <ul className="tv__bars">
              {bars.map((b, i) => (
                <li key={b.name}>
                  <span>{i === 0 ? <strong>{b.name}</strong> : b.name}</span>
                  <span className="tv__bar" style={{ width: `${b.percent}%` }} />
                  <span className="tv__muted">{b.files}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="tv__panel">
          <h3 className="tv__heading">
            How it was trained <span className="tv__muted">{commits.length} commits</span>
          </h3>
          {commits.length === 0 ? (
            <p className="tv__muted">Not version-controlled in the Halcyr repo.</p>
          ) : (
            <>
              <code className="tv__muted">{agent.prompt?.rel_path || agent.prompt?.path}</code>
              <ul className="tv__commits">
                {commits.slice(0, 6).map((c) => (
                  <li key={c.sha}>
                    <code>{c.sha}</code>
                    {c.is_head && <span className="tv__pill">HEAD</span>}
                    <span className="tv__muted">{c.date.slice(0, 10)}</span>
                    <span>{c.subject}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      </div>

      {log.length > 0 && (
        <div className="tv__panel">
          <h3 className="tv__heading">
            Refinement log <span className="tv__muted">CHANGELOG.md</span>
          </h3>
          <pre className="tv__log">{log.join("\n")}</pre>
        </div>
      )}
    </div>
  );
}

function Figure({ label, note, value, strong }: { label: string; note: string; value: number; strong?: boolean }) {
  return (
    <div className="tv__figure">
      <dt>{label}</dt>
      <dd>{strong ? <strong>{value}</strong> : value}</dd>
      <dd className="tv__muted">{note}</dd>
    </div>
  );
}
