// The routed screen of one agent, at /agents/:agentId.
import { NarrowAgentScreen } from "./registry/NarrowAgentScreen";
import "./agents.css";

export default function AgentScreen() {
  return <NarrowAgentScreen />;
}
