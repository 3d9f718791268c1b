// Counting texts and lists of the home screens.
import { stripTags, topicOf, TOPIC_ORDER, topicById } from "./topics";
import type { Chat, ChatTopic, Memory } from "./types";

const plural = (n: number, word: string, singularAbove1 = false) => (singularAbove1 ? (n > 1 ? `${word}s` : word) : n === 1 ? word : `${word}s`);

export function signalTotal(memory: Memory): number {
  return Object.values(memory).reduce((sum, entry) => sum + entry.count, 0);
}

/** Second line of the chat list's memory row. */
export function memoryRowLine(memory: Memory): string {
  const s = signalTotal(memory);
  const t = Object.keys(memory).length;
  if (s === 0) return "nothing synthesized yet";
  return `${s} ${plural(s, "signal", true)} · ${t} ${plural(t, "topic", true)}`;
}

/** The memory view's line over the picture. */
export function pictureLine(memory: Memory, chats: number, stale: boolean): string {
  const s = signalTotal(memory);
  const line = `The picture · ${s} ${plural(s, "signal")} from ${chats} live ${plural(chats, "chat")}`;
  return stale ? `${line} · overview may be stale` : line;
}

export const newestFirst = (chats: Chat[]) => [...chats].sort((a, b) => b.ts - a.ts);

export interface TopicGroup {
  topic: ChatTopic;
  chats: Chat[];
}

// A chat record is replaced, never changed, so its topic is judged once per record.
const topicIds = new WeakMap<Chat, string>();
function topicIdOf(chat: Chat): string {
  let id = topicIds.get(chat);
  if (id === undefined) {
    id = topicOf(chat).id;
    topicIds.set(chat, id);
  }
  return id;
}

/** Chats newest first, grouped by topic in the fixed topic order; empty groups are left out. */
export function groupByTopic(chats: Chat[]): TopicGroup[] {
  const groups = new Map<string, Chat[]>();
  for (const chat of newestFirst(chats)) {
    const id = topicIdOf(chat);
    groups.set(id, [...(groups.get(id) ?? []), chat]);
  }
  return TOPIC_ORDER.filter((id) => groups.has(id)).map((id) => ({ topic: topicById(id), chats: groups.get(id)! }));
}

/** The chat row's preview: the last message without tags, cut to 46 characters. */
export function chatPreview(chat: Chat): string {
  const last = chat.messages[chat.messages.length - 1];
  return last ? Array.from(stripTags(last.text)).slice(0, 46).join("") : "";
}

/** Memory entries, largest count first. */
export function memoryCards(memory: Memory) {
  return Object.entries(memory)
    .map(([id, entry]) => ({ id, ...entry }))
    .sort((a, b) => b.count - a.count);
}

/** The narrow greeting by local hour. */
export function greetingFor(hour: number): string {
  if (hour < 5) return "Good night";
  if (hour < 12) return "Good morning";
  if (hour < 18) return "Good afternoon";
  return "Good evening";
}

/** Age of a time in the short form of the narrow drawer. */
export function shortAge(ts: number, now: number): string {
  const s = Math.max(1, Math.floor((now - ts) / 1000));
  if (s < 60) return "now";
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h`;
  return `${Math.floor(h / 24)}d`;
}

/** Chats of the narrow drawer: newest first, those whose title holds the search text. */
export function searchChats(chats: Chat[], search: string): Chat[] {
  const q = search.trim().toLowerCase();
  return newestFirst(chats).filter((c) => q === "" || c.title.toLowerCase().includes(q));
}

/** The narrow greeting's link to the live runs. */
export function tasksRunningLabel(running: number): string {
  return `${running} ${running === 1 ? "task" : "tasks"} running · view`;
}
