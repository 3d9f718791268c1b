// Rules of the outbox: what a send shows at once, where a queued turn goes, and how an answer
// or a failure changes the chats.
import { PENDING_ID, type Chat, type ChatMessage, type PendingAttachment, type Unsent } from "./types";

export interface OutboxItem {
  /** Trimmed text as typed, without the attachment note. */
  text: string;
  think: boolean;
  attachments?: PendingAttachment[];
  /** The text shown in the optimistic bubble. */
  bubble: string;
  /** The chat the bubble was put in; "__pending__" until the service names a new chat. */
  into: string;
  /** The workspace the message was typed in. */
  workspace: string | null;
}

/** Deeper reasoning is asked by the switch, or by the whole word "ultrathink" in any case. */
export function wantsDeepThought(text: string, think = false): boolean {
  return think || /(^|[^\p{L}\p{N}_])ultrathink(?![\p{L}\p{N}_])/iu.test(text);
}

export function attachmentNote(names: string[]): string {
  return `[attached: ${names.join(", ")}]`;
}

/** The text of the optimistic bubble: the text, then the attachment note after a blank line. */
export function bubbleText(text: string, attachments: PendingAttachment[] = []): string {
  if (attachments.length === 0) return text;
  const note = attachmentNote(attachments.map((a) => a.name));
  return text ? `${text}\n\n${note}` : note;
}

/** Title of a chat started by a message: its first 42 characters. */
export function titleFrom(text: string): string {
  return Array.from(text).slice(0, 42).join("");
}

/** After the service named a new chat, queued turns typed into the placeholder go to that chat. */
export function remapPending(outbox: OutboxItem[], answeredId: string): void {
  for (const item of outbox) if (item.into === PENDING_ID) item.into = answeredId;
}

/**
 * The chats after an answer for the chat `sentTo`: every chat with that id or the answer's id
 * becomes the answered chat, followed by the bubbles of turns still queued for it. When no chat
 * was replaced (a refresh dropped the placeholder meanwhile), the answered chat is added.
 */
export function applyAnswer(chats: Chat[], sentTo: string, answer: Chat, queued: OutboxItem[]): Chat[] {
  const carried: ChatMessage[] = queued
    .filter((item) => item.into === answer.id || item.into === sentTo)
    .map((item) => ({ who: "user", text: item.bubble }));
  const answered: Chat = carried.length > 0 ? { ...answer, messages: [...answer.messages, ...carried] } : answer;
  const out: Chat[] = [];
  let placed = false;
  for (const chat of chats) {
    if (chat.id !== sentTo && chat.id !== answer.id) out.push(chat);
    else if (!placed) {
      out.push(answered);
      placed = true;
    }
  }
  if (!placed) out.push(answered);
  return out;
}

/** Takes a failed turn's bubble back, when it is still the chat's last message. */
export function rollbackBubble(chats: Chat[], chatId: string, bubble: string): Chat[] {
  return chats.map((chat) => {
    if (chat.id !== chatId) return chat;
    const last = chat.messages[chat.messages.length - 1];
    if (!last || last.who !== "user" || last.text !== bubble) return chat;
    return { ...chat, messages: chat.messages.slice(0, -1) };
  });
}

/** A failed turn joins whatever failed before it and has not been taken back yet. */
export function mergeUnsent(previous: Unsent | null, text: string, attachments: PendingAttachment[] = []): Unsent {
  if (!previous) return { text, attachments: [...attachments] };
  const joined = [previous.text, text].filter((t) => t.trim() !== "").join("\n\n");
  return { text: joined, attachments: mergeAttachments(previous.attachments, attachments) };
}

/** Attachments of both lists; a file already present (same name and size) is not added twice. */
export function mergeAttachments(held: PendingAttachment[], more: PendingAttachment[]): PendingAttachment[] {
  const out = [...held];
  for (const a of more) if (!out.some((h) => h.name === a.name && h.size === a.size)) out.push(a);
  return out;
}

/** Merge of a refreshed list: a chat whose answer carries no transcript keeps the held one while `ts` is unchanged. */
export function mergeHydrated(held: Chat[], incoming: Chat[]): Chat[] {
  return incoming.map((chat) => {
    if (chat.msgsLoaded) return chat;
    const known = held.find((h) => h.id === chat.id);
    if (known && known.msgsLoaded && known.ts === chat.ts) return { ...chat, messages: known.messages, msgsLoaded: true };
    return chat;
  });
}

/** A chat this store answered into or removed while a list load was on its way. */
export interface LocalChange {
  id: string;
  gone: boolean;
}

/**
 * A list read before an answer or a removal does not undo it: a removed chat stays out, and an
 * answered one keeps the version held (added when the list did not have it yet).
 */
export function keepLocalChanges(listed: Chat[], held: Chat[], changes: LocalChange[]): Chat[] {
  if (changes.length === 0) return listed;
  const byId = new Map(changes.map((c) => [c.id, c]));
  const out: Chat[] = [];
  for (const chat of listed) {
    const change = byId.get(chat.id);
    if (!change) out.push(chat);
    else if (!change.gone) out.push(held.find((h) => h.id === chat.id) ?? chat);
  }
  for (const change of byId.values()) {
    if (change.gone || out.some((c) => c.id === change.id)) continue;
    const kept = held.find((h) => h.id === change.id);
    if (kept) out.push(kept);
  }
  return out;
}

const unnamed = (id: string | null) => !id || id === "new";

/**
 * Whether a change of the session's workspace is a switch for the chats. The service naming the
 * workspace of a session that had none ("new" right after sign-in) is not: the chats held are
 * already that workspace's.
 */
export function isWorkspaceSwitch(previous: string | null, next: string | null): boolean {
  return previous !== next && !unnamed(previous);
}
