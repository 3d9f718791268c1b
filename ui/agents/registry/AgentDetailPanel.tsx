import { QueryView } from "../../core/QueryView";
import { Icon } from "../../shell/Icon";
import { EffectiveGrantPanel } from "../access/EffectiveGrantPanel";
import { AgentAvatar } from "../AgentAvatar";
import { KnowledgeMapPanel } from "../knowledge/KnowledgeMapPanel";
import { agentDisplayName, modelAlias, scopeLabel } from "../display";
import { useAgent } from "../queries";
import { isSharedScope, type AgentDetail } from "../records";
import { MergeReviewPanel, ProjectAccessPanel, PromptHistoryPanel, ReleasesPanel, SharingPanel, TrainingPanel } from "./DetailPanels";
import { shareLink } from "./rules";

export interface AgentDetailPanelProps {
  agentId: string;
  onOpenAccess: () => void;
  /** Opens the agent's knowledge vault; the "Graph" action shows only when given. */
  onOpenVault?: () => void;
  /** Opens the agent's training view; the "Train" action shows only when given. */
  onOpenTraining?: () => void;
}

async function copyShareLink(id: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(shareLink(window.location.origin, id));
  } catch {
    // A refused clipboard changes nothing the operator relies on.
  }
}

export function AgentDetailPanel({ agentId, onOpenAccess, onOpenVault, onOpenTraining }: AgentDetailPanelProps) {
  const detail = useAgent(agentId);
  return (
    <QueryView query={detail} loading="Loading agent…" className="agents-muted">
      {(agent) => <AgentDetailView agent={agent} onOpenAccess={onOpenAccess} onOpenVault={onOpenVault} onOpenTraining={onOpenTraining} />}
    </QueryView>
  );
}

function AgentDetailView({ agent, onOpenAccess, onOpenVault, onOpenTraining }: Omit<AgentDetailPanelProps, "agentId"> & { agent: AgentDetail }) {
  const name = agentDisplayName(agent.id, agent.name);
  const alias = modelAlias(agent.model);
  const shared = isSharedScope(agent.scope);
  return (
    <article className="agent-detail" aria-label={name}>
      <header className="agent-detail__head">
        <AgentAvatar id={agent.id} name={agent.name} size="large" />
        <div className="agent-detail__title">
          <h2>
            {name}
            {agent.version ? <span className="agents-muted"> v{agent.version}</span> : null}
          </h2>
          <p className="agents-muted">
            {agent.role || "—"}
            {alias ? ` · bound to ${alias}` : ""}
          </p>
          <div className="agents-chips">
            <span className="agents-chip">
              <Icon name={shared ? "web" : "lock"} />
              {scopeLabel(agent.scope)}
            </span>
            <span className="agents-chip">owner: you</span>
            {alias ? <span className="agents-chip">{alias}</span> : null}
          </div>
        </div>
        <div className="agent-detail__actions">
          {onOpenVault && (
            <button type="button" className="agents-button" title="Open the agent's knowledge graph" onClick={onOpenVault}>
              Graph
            </button>
          )}
          {onOpenTraining && (
            <button type="button" className="agents-button" title="Skills & training (read-only) · train via /train" onClick={onOpenTraining}>
              Train
            </button>
          )}
          <button type="button" className="agents-button" onClick={() => void copyShareLink(agent.id)}>
            Share
          </button>
        </div>
      </header>
      <div className="agent-detail__panels">
        <KnowledgeMapPanel agentId={agent.id} />
        <PromptHistoryPanel agent={agent} />
        <SharingPanel agent={agent} />
        <TrainingPanel agent={agent} />
        <ReleasesPanel agent={agent} />
        <ProjectAccessPanel agent={agent} onOpenGraph={onOpenAccess} />
        <EffectiveGrantPanel agentId={agent.id} />
        <MergeReviewPanel agent={agent} />
      </div>
    </article>
  );
}
