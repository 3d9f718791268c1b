import { useState } from "react";
import { Link } from "react-router";
import { agentRoster } from "../../runs/agentRoster";
import { useAgents } from "../queries";
import { filterNarrow } from "./rules";

export function NarrowAgentsScreen() {
  const agents = useAgents();
  const [search, setSearch] = useState("");
  const listed = agents.data ? filterNarrow(agents.data, search) : [];
  return (
    <main className="agents-narrow" aria-labelledby="agents-narrow-title">
      <h1 id="agents-narrow-title">Agents</h1>
      <input type="search" className="agents-search" placeholder="Search agents…" aria-label="Search agents" value={search} onChange={(e) => setSearch(e.target.value)} />
      {agents.isPending ? (
        <p className="agents-muted">Loading agents…</p>
      ) : agents.isError ? (
        <div role="alert" className="agents-card">
          <p>Couldn’t load — check the connection.</p>
          <button type="button" className="agents-button" onClick={() => void agents.refetch()}>
            Retry
          </button>
        </div>
      ) : listed.length === 0 ? (
        <p className="agents-muted">{agents.data.length > 0 ? "No agents match." : "No agents registered yet."}</p>
      ) : (
        <ul className="agents-narrow__list">
          {listed.map((a) => {
            const roster = agentRoster(a.id);
            return (
              <li key={a.id}>
                <Link className="agents-narrow__row" to={`/agents/${encodeURIComponent(a.id)}`}>
                  <span className="agent-avatar agent-avatar--small" style={{ background: a.color || roster.colour }} aria-hidden="true">
                    {roster.initials}
                  </span>
                  <span className="roster__text">
                    <span className="roster__name">{roster.name}</span>
                    <span className="roster__role">{a.role || a.model || ""}</span>
                  </span>
                </Link>
              </li>
            );
          })}
        </ul>
      )}
    </main>
  );
}
