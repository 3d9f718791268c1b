import { Link, useParams } from "react-router";
import { QueryView } from "../../core/QueryView";
import { failureStatus } from "../../core/jsonCall";
import { formatBytes } from "../../chat/fileTypes";
import { agentRoster } from "../../runs/agentRoster";
import { useAgent } from "../queries";

/** One agent on a narrow screen; "Agent not found." only when the service says so (404). */
export function NarrowAgentScreen() {
  const { agentId = "" } = useParams();
  const detail = useAgent(agentId);
  const roster = agentRoster(agentId);
  return (
    <main className="agents-narrow" aria-labelledby="agent-narrow-title">
      <header className="agents-narrow__head">
        <Link to="/agents" className="agents-link">
          ‹ Agents
        </Link>
        <h1 id="agent-narrow-title">{roster.name}</h1>
      </header>
      {detail.isError && failureStatus(detail.error) === 404 ? (
        <p className="agents-card">Agent not found.</p>
      ) : (
        <QueryView query={detail} loading="Loading agent…" className="agents-muted">
          {(agent) => (
            <>
              <section className="agents-narrow__hero">
                <span className="agent-avatar agent-avatar--large" style={{ background: agent.color || roster.colour }} aria-hidden="true">
                  {roster.initials}
                </span>
                <div>
                  <strong>{roster.name}</strong>
                  <p className="agents-muted">{agent.role || agent.model || "—"}</p>
                </div>
              </section>
              <dl className="agents-narrow__stats">
                <div>
                  <dt>domains</dt>
                  <dd>{agent.domain_count}</dd>
                </div>
                <div>
                  <dt>version</dt>
                  <dd>{agent.version || "—"}</dd>
                </div>
                <div>
                  <dt>prompt</dt>
                  <dd>{formatBytes(agent.prompt_bytes)}</dd>
                </div>
              </dl>
              {agent.knowledge_domains.length > 0 && (
                <section aria-labelledby="agent-narrow-domains">
                  <h2 id="agent-narrow-domains">Knowledge domains</h2>
                  <div className="agents-chips">
                    {agent.knowledge_domains.map((d) => (
                      <span key={d.name} className="agents-chip">
                        {d.name} · {d.file_count}
                      </span>
                    ))}
                  </div>
                </section>
              )}
              {agent.prompt_history.length > 0 && (
                <section aria-labelledby="agent-narrow-history">
                  <h2 id="agent-narrow-history">Prompt history</h2>
                  <ul className="agent-commits">
                    {agent.prompt_history.slice(0, 5).map((c) => (
                      <li key={c.sha}>
                        <div>{c.subject}</div>
                        <div className="agents-muted">
                          {c.sha.slice(0, 8)} · {c.date}
                        </div>
                      </li>
                    ))}
                  </ul>
                </section>
              )}
            </>
          )}
        </QueryView>
      )}
    </main>
  );
}
