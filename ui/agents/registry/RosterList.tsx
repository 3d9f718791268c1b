import { AgentAvatar } from "../AgentAvatar";
import { agentDisplayName, counted } from "../display";
import type { AgentRecord } from "../records";
import { litDots } from "./rules";

export function RosterList({ agents, selected, onSelect }: { agents: AgentRecord[]; selected: string | null; onSelect: (id: string) => void }) {
  if (agents.length === 0) return <p className="agents-empty">No agents match.</p>;
  return (
    <ul className="roster" aria-label="Agents">
      {agents.map((a) => (
        <li key={a.id}>
          <button
            type="button"
            className={`roster__row${a.id === selected ? " is-selected" : ""}`}
            aria-current={a.id === selected ? "true" : undefined}
            onClick={() => onSelect(a.id)}
          >
            <AgentAvatar id={a.id} name={a.name} version={a.version} />
            <span className="roster__text">
              <span className="roster__name">{agentDisplayName(a.id, a.name)}</span>
              <span className="roster__role">{a.role || "—"}</span>
            </span>
            {a.domain_count > 0 && (
              <span className="roster__dots" role="img" aria-label={counted(a.domain_count, "knowledge domain")}>
                {[0, 1, 2, 3, 4].map((i) => (
                  <span key={i} className={`roster__dot${i < litDots(a.domain_count) ? " is-lit" : ""}`} />
                ))}
              </span>
            )}
          </button>
        </li>
      ))}
    </ul>
  );
}
