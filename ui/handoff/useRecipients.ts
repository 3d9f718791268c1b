// The people a packet can go to: the members of the active workspace other than the
// operator. A workspace that refuses (403 or 404) gives way to the account's own first
// workspace, which becomes the active one through the drawer's switch.
import { useCallback, useRef, useState } from "react";
import { getSession } from "../core/session";
import { switchWorkspace } from "../org/switchWorkspace";
import { recipientFromMember, type Recipient } from "./packet";
import { packetWorkspace } from "./principal";
import { HandoffRequestError, handoffWire } from "./wire";

export const NO_MEMBERSHIP = "no workspace membership for this account";

export interface RecipientsState {
  loading: boolean;
  failed: boolean;
  people: Recipient[];
}

async function loadPeople(principal: string): Promise<Recipient[]> {
  const others = async (workspace: string) =>
    (await handoffWire.members(workspace)).filter((m) => m.sub !== principal).map(recipientFromMember);
  const active = packetWorkspace(getSession().activeWorkspaceId);
  if (active) {
    try {
      return await others(active);
    } catch (error) {
      if (!(error instanceof HandoffRequestError && (error.status === 403 || error.status === 404))) throw error;
    }
  }
  const listed = await handoffWire.workspaces();
  const chosen = listed.find((w) => w.workspace_id === active)?.workspace_id ?? listed[0]?.workspace_id;
  if (!chosen) throw new Error(NO_MEMBERSHIP);
  switchWorkspace(chosen);
  return others(chosen);
}

export function useRecipients(principal: string | null) {
  const [state, setState] = useState<RecipientsState>({ loading: false, failed: false, people: [] });
  const generation = useRef(0);

  /** Loads the people; a newer load makes older answers void. Resolves to the list, or null when void or failed. */
  const load = useCallback(async (): Promise<Recipient[] | null> => {
    const mine = ++generation.current;
    if (!principal) {
      setState({ loading: false, failed: true, people: [] });
      return null;
    }
    setState((s) => ({ ...s, loading: true, failed: false }));
    try {
      const people = await loadPeople(principal);
      if (mine !== generation.current) return null;
      setState({ loading: false, failed: false, people });
      return people;
    } catch {
      if (mine === generation.current) setState({ loading: false, failed: true, people: [] });
      return null;
    }
  }, [principal]);

  const cancel = useCallback(() => {
    generation.current += 1;
  }, []);

  return { ...state, load, cancel };
}
