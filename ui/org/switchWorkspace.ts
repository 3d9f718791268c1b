import { setActiveWorkspace } from "../core/session";

/**
 * Makes another workspace the active one. The session store tells its followers: the response
 * cache and the screen area follow it, and the chat store stashes the chats of the old workspace
 * and shows those of the new one, so nothing else needs telling here. Null leaves no workspace
 * active (after deleting the active one).
 */
export function switchWorkspace(id: string | null): void {
  setActiveWorkspace(id);
}
