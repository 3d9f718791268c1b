// The routed agents screen: the registry on wide windows, the simple list on narrow ones.
import { useNarrow } from "../runs/useNarrow";
import { AgentRegistryScreen } from "./registry/AgentRegistryScreen";
import { NarrowAgentsScreen } from "./registry/NarrowAgentsScreen";
import "./agents.css";

export default function AgentsScreen() {
  return useNarrow() ? <NarrowAgentsScreen /> : <AgentRegistryScreen />;
}
