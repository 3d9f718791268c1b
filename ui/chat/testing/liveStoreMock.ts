// A chat store over a scripted service, standing in for the live one in view tests.
import { useSyncExternalStore } from "react";
import { createChatStore } from "../chatStore";
import type { ChatState } from "../types";
import { fakeService, memoryStorage } from "./fakeService";

export const service = fakeService();
export const chatStore = createChatStore({
  request: service.request,
  storage: () => memoryStorage(),
  now: () => Date.now(),
  workspace: "ws_test",
  // Switching workspace between tests leaves the list unloaded, for the screen to load.
  signedIn: () => false,
});

export function useChat<T>(select: (state: ChatState) => T): T {
  return useSyncExternalStore(chatStore.subscribe, () => select(chatStore.get()));
}
