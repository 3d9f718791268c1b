import type { IconName } from "../shell/Icon";

/** Id of a chat whose first message is on its way and which the service has not named yet. */
export const PENDING_ID = "__pending__";
/** `curId` value while the memory view is shown. */
export const MEMORY_ID = "__memory";

/** An attachment the service has stored. */
export interface ChatFile {
  id: string;
  name: string;
  mime: string;
  size: number;
  /** A path under the service base address, fetched with authentication. */
  url: string;
  expired?: true;
}

/** A link offered under an assistant message. */
export interface ChatAction {
  l: string;
  /** In-app route. */
  h: string;
  p?: 1;
  ic?: string;
}

export interface ChatTopic {
  id: string;
  label: string;
  c: string;
  ic: IconName;
}

export type ChatMessage =
  | { who: "user"; text: string; files?: ChatFile[] }
  | { who: "halcyr"; text: string; acts?: ChatAction[]; thought?: true }
  | { who: "compact"; text: string; count: number; topic: { label: string; c: string; ic: string } };

/** The chat's context as the service sends it. */
export interface ChatContext {
  pct?: number;
  estimated?: boolean;
  compact_suggested?: boolean;
  compact_token?: string;
  [key: string]: unknown;
}

export interface Chat {
  id: string;
  title: string;
  ts: number;
  messages: ChatMessage[];
  ctx?: ChatContext;
  /** False when the list answer carried no transcript for this chat. */
  msgsLoaded: boolean;
}

export interface MemoryTopic {
  topic: { id: string; label: string; c: string; ic: string };
  summary: string;
  signals: Array<{ gist: string }>;
  count: number;
}

export type Memory = Record<string, MemoryTopic>;

export interface MemoryPicture {
  text?: string;
  stale?: boolean;
}

/** A file prepared by the composer for sending. */
export interface PendingAttachment {
  name: string;
  mime: string;
  data_b64: string;
  /** For display only; never sent. */
  size: number;
}

export interface Unsent {
  text: string;
  attachments: PendingAttachment[];
}

export type ChatView = "topic" | "recent";

export interface ChatState {
  chats: Chat[];
  memory: Memory;
  picture: MemoryPicture | null;
  curId: string | null;
  chatView: ChatView;
  collapsed: string[];
  loaded: boolean;
  sending: boolean;
  thinkingDeep: boolean;
  compactingId: string | null;
  error: string | null;
  unsent: Unsent | null;
}
