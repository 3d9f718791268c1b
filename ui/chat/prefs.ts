import type { ChatView } from "./types";

export const CHAT_PREFS_KEY = "halcyr-chat-prefs-v2";

export interface ChatPrefs {
  chatView: ChatView;
  collapsed: string[];
}

export const DEFAULT_PREFS: ChatPrefs = { chatView: "topic", collapsed: [] };

/** The chat list's view preferences as stored, each field falling back to its default. */
export function readChatPrefs(storage: Storage | null): ChatPrefs {
  try {
    const raw: unknown = JSON.parse(storage?.getItem(CHAT_PREFS_KEY) ?? "null");
    const state = (raw as { state?: Record<string, unknown> } | null)?.state;
    if (!state || typeof state !== "object") return { ...DEFAULT_PREFS };
    const view = state.chatView === "recent" || state.chatView === "topic" ? state.chatView : DEFAULT_PREFS.chatView;
    const collapsed = Array.isArray(state.collapsed) ? state.collapsed.filter((c): c is string => typeof c === "string") : [];
    return { chatView: view, collapsed };
  } catch {
    return { ...DEFAULT_PREFS };
  }
}

export function writeChatPrefs(storage: Storage | null, prefs: ChatPrefs): void {
  try {
    storage?.setItem(CHAT_PREFS_KEY, JSON.stringify({ state: { chatView: prefs.chatView, collapsed: prefs.collapsed }, version: 0 }));
  } catch {
    // Storage full or unavailable: the preference lasts for this window.
  }
}
