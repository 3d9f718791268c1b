// Rules of the thread that read messages: the attachment note and fresh-message detection.
import { PENDING_ID, type ChatFile, type ChatMessage } from "./types";

const NOTE = /(?:\n\n)?\[attached: ([^\]]*)\]\s*$/;

/** A user text without its trailing attachment note, and the names the note lists. */
export function splitAttachmentNote(text: string): { body: string; names: string[] } {
  const m = NOTE.exec(text);
  if (!m) return { body: text, names: [] };
  const names = m[1].split(",").map((n) => n.trim()).filter(Boolean);
  return { body: text.slice(0, m.index), names };
}

/**
 * The stored file of each listed name: the n-th name of a kind gets the n-th file of that name,
 * so two files with one name keep their own ids.
 */
export function filesForNames(names: string[], files: ChatFile[] = []): Array<ChatFile | undefined> {
  const used = new Set<ChatFile>();
  return names.map((name) => {
    const file = files.find((f) => f.name === name && !used.has(f));
    if (file) used.add(file);
    return file;
  });
}

export interface Seen {
  id: string | null;
  count: number;
}

export interface Fresh {
  /** Index of a reply to type out, when one just arrived. */
  typing: number | null;
  /** Index of a user message just sent. */
  justSent: number | null;
}

/**
 * What changed since the last seen chat and count. Only a growth by exactly one message in the
 * same chat (or the placeholder becoming the service's chat) counts as fresh; opening another
 * chat shows it whole.
 */
export function detectFresh(seen: Seen, id: string, messages: ChatMessage[], current: Fresh): Fresh {
  const sameChat = seen.id === id || seen.id === PENDING_ID;
  if (sameChat && messages.length === seen.count + 1) {
    const last = messages[messages.length - 1];
    const index = messages.length - 1;
    if (last.who === "halcyr") return { ...current, typing: index };
    if (last.who === "user") return { ...current, justSent: index };
    return current;
  }
  if (seen.id !== id) return { typing: null, justSent: null };
  return current;
}

/** Messages other than compaction markers. */
export function realMessageCount(messages: ChatMessage[]): number {
  return messages.filter((m) => m.who !== "compact").length;
}

/** An action's route is followed inside the app only when it is a path of this app ("/x", not "//x" or "/\x"). */
export function isInAppRoute(route: string): boolean {
  return /^\/(?![/\\])/.test(route);
}
