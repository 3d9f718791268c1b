// The routed agents screen: the registry on wide windows, the simple list on narrow ones.
import { useNarrow } from "../runs/useNarrow";
import { AgentAtlas } from "./knowledge/AgentAtlas";
import { KnowledgeVault } from "./knowledge/KnowledgeVault";
import { AgentRegistryScreen, type AgentRegistryExtensions } from "./registry/AgentRegistryScreen";
import { NarrowAgentsScreen } from "./registry/NarrowAgentsScreen";
import { ForgeIntake } from "./training/ForgeIntake";
import { TrainingView } from "./training/TrainingView";
import "./agents.css";

// The atlas, the vault, training and the forge open inside the registry.
const EXTENSIONS: AgentRegistryExtensions = {
  Atlas: AgentAtlas,
  Vault: KnowledgeVault,
  Training: TrainingView,
  Forge: ForgeIntake,
};

export default function AgentsScreen() {
  return useNarrow() ? <NarrowAgentsScreen /> : <AgentRegistryScreen extensions={EXTENSIONS} />;
}
