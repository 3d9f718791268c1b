// The one chat store of the interface, following the session's active workspace.
import { useSyncExternalStore } from "react";
import { SERVICE_BASE_URL } from "../core/config";
import { serviceFetch } from "../core/fetch";
import { getSession, subscribeSession } from "../core/session";
import { setReturnRefresher } from "../shell/returnRefresh";
import { createChatStore } from "./chatStore";
import type { ChatState } from "./types";

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const chatStore = createChatStore({
  request: (path, init) => serviceFetch(`${SERVICE_BASE_URL}${path}`, init),
  storage: localStorageOrNull,
  now: () => Date.now(),
  workspace: getSession().activeWorkspaceId,
  signedIn: () => Boolean(getSession().accessToken),
});

subscribeSession(() => chatStore.followWorkspace(getSession().activeWorkspaceId));
setReturnRefresher({ refresh: () => void chatStore.hydrate(true), isSending: () => chatStore.get().sending });

/** A part of the chat state; the view redraws only when that part changes. */
export function useChat<T>(select: (state: ChatState) => T): T {
  return useSyncExternalStore(chatStore.subscribe, () => select(chatStore.get()));
}
