import { useSession } from "../core/useSession";
import { packetWorkspace, tokenSubject } from "./principal";

export interface HandoffIdentity {
  /** The token's subject; null when unreadable. */
  principal: string | null;
  /** The active workspace; null when none is established. */
  workspace: string | null;
}

/** The signed-in principal and workspace, followed live from the session store. */
export function useHandoffIdentity(): HandoffIdentity {
  const { accessToken, activeWorkspaceId } = useSession();
  return { principal: tokenSubject(accessToken), workspace: packetWorkspace(activeWorkspaceId) };
}
