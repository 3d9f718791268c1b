import { agentColour, agentInitials } from "./display";

/** A round badge in the agent's colour with its initials and, when given, a version tag. */
export function AgentAvatar({ id, name, version, size = "small" }: { id: string; name?: string | null; version?: string | null; size?: "small" | "large" }) {
  return (
    <span className={`agent-avatar agent-avatar--${size}`} style={{ background: agentColour(id) }} aria-hidden="true">
      {agentInitials(id, name)}
      {version ? <span className="agent-avatar__version">{version}</span> : null}
    </span>
  );
}
