import { useState, type ComponentType } from "react";
import { useSearchParams } from "react-router";
import { QueryView } from "../../core/QueryView";
import { AccessGraph } from "../access/AccessGraph";
import { counted } from "../display";
import { useAgents } from "../queries";
import { AgentDetailPanel } from "./AgentDetailPanel";
import { ReviewsView } from "./ReviewsView";
import { RosterList } from "./RosterList";
import { filterAgents, selectedAgent, type ScopeFilter } from "./rules";

/** Views of the knowledge and training areas that the registry opens. */
export interface AgentRegistryExtensions {
  /** The map of all agents, shown under the "Atlas" tab. */
  Atlas?: ComponentType<{ onOpenAgent: (id: string) => void }>;
  /** An agent's knowledge vault, opened over the screen by "Graph". */
  Vault?: ComponentType<{ agentId: string; onClose: () => void }>;
  /** An agent's training view, opened over the screen by "Train". */
  Training?: ComponentType<{ agentId: string; onClose: () => void }>;
  /** The new-agent intake, opened over the screen by "New agent". */
  Forge?: ComponentType<{ onClose: () => void }>;
}

type Tab = "roster" | "reviews" | "atlas";
type Overlay = { kind: "access" | "vault" | "training"; agentId: string } | { kind: "forge" } | null;

const FILTERS: Array<[ScopeFilter, string]> = [
  ["all", "All"],
  ["shared", "Shared"],
  ["mine", "Mine"],
];

export function AgentRegistryScreen({ extensions = {} }: { extensions?: AgentRegistryExtensions }) {
  const agents = useAgents();
  const [params] = useSearchParams();
  const [tab, setTab] = useState<Tab>("roster");
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<ScopeFilter>("all");
  const [chosen, setChosen] = useState<string | null>(() => params.get("id"));
  const [overlay, setOverlay] = useState<Overlay>(null);
  const { Atlas, Vault, Training, Forge } = extensions;

  const openAgent = (id: string) => {
    setChosen(id);
    setTab("roster");
  };

  if (overlay?.kind === "access") return <AccessGraph agentId={overlay.agentId} onClose={() => setOverlay(null)} />;
  if (overlay?.kind === "vault" && Vault) return <Vault agentId={overlay.agentId} onClose={() => setOverlay(null)} />;
  if (overlay?.kind === "training" && Training) return <Training agentId={overlay.agentId} onClose={() => setOverlay(null)} />;

  const tabs: Array<[Tab, string]> = [["roster", "Roster"], ["reviews", "Reviews"], ...(Atlas ? [["atlas", "Atlas"] as [Tab, string]] : [])];

  return (
    <main className="agents-screen" aria-labelledby="agents-title">
      <header className="agents-screen__bar">
        <h1 id="agents-title">Agents</h1>
        <div className="agents-segment" role="tablist" aria-label="Registry view">
          {tabs.map(([key, label]) => (
            <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
              {label}
            </button>
          ))}
        </div>
        {Forge && (
          <button type="button" className="agents-button" title="Forge a new agent via the governed /forge pipeline" onClick={() => setOverlay({ kind: "forge" })}>
            New agent
          </button>
        )}
      </header>
      {overlay?.kind === "forge" && Forge ? <Forge onClose={() => setOverlay(null)} /> : null}
      {tab === "reviews" ? (
        <ReviewsView onOpenAgent={openAgent} />
      ) : tab === "atlas" && Atlas ? (
        <Atlas onOpenAgent={openAgent} />
      ) : (
        <QueryView query={agents} loading="Loading agents…" className="agents-muted">
          {(all) => {
            const listed = filterAgents(all, filter, search);
            const selected = selectedAgent(listed, chosen);
            return (
              <div className="agents-screen__body">
                <section className="agents-roster" aria-label="Roster">
                  <input
                    type="search"
                    className="agents-search"
                    placeholder="Search agents…"
                    aria-label="Search agents"
                    value={search}
                    onChange={(e) => setSearch(e.target.value)}
                  />
                  <div className="agents-segment agents-segment--small" role="group" aria-label="Scope">
                    {FILTERS.map(([key, label]) => (
                      <button key={key} type="button" aria-pressed={filter === key} onClick={() => setFilter(key)}>
                        {label}
                      </button>
                    ))}
                  </div>
                  <h2 className="agents-count">{counted(listed.length, "agent")}</h2>
                  <RosterList agents={listed} selected={selected?.id ?? null} onSelect={setChosen} />
                </section>
                <section className="agents-detail" aria-label="Agent detail">
                  {selected ? (
                    <AgentDetailPanel
                      key={selected.id}
                      agentId={selected.id}
                      onOpenAccess={() => setOverlay({ kind: "access", agentId: selected.id })}
                      onOpenVault={Vault ? () => setOverlay({ kind: "vault", agentId: selected.id }) : undefined}
                      onOpenTraining={Training ? () => setOverlay({ kind: "training", agentId: selected.id }) : undefined}
                    />
                  ) : (
                    <div className="agents-card">
                      <strong>No agent selected</strong>
                      <p>Pick an agent from the roster.</p>
                    </div>
                  )}
                </section>
              </div>
            );
          }}
        </QueryView>
      )}
    </main>
  );
}
