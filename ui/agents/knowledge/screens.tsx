// The vault and the atlas as routed screens of their own.
import { useParams } from "react-router";
import { AgentAtlas } from "./AgentAtlas";
import { KnowledgeVault } from "./KnowledgeVault";

export function VaultScreen() {
  const { agentId } = useParams();
  return <KnowledgeVault agentId={agentId ?? ""} />;
}

export function AtlasScreen() {
  return <AgentAtlas />;
}
