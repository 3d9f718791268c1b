// The chat endpoints' answers as the store holds them, and the failure texts of each call.
import type { Chat, ChatAction, ChatContext, ChatFile, ChatMessage, Memory, MemoryPicture, MemoryTopic } from "./types";

type Obj = Record<string, unknown>;

const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const num = (v: unknown, fallback = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

function fileFromWire(raw: unknown): ChatFile | null {
  if (!isObj(raw)) return null;
  const file: ChatFile = {
    id: str(raw.attachment_id),
    name: str(raw.name),
    mime: str(raw.mime),
    size: num(raw.size_bytes),
    url: str(raw.url),
  };
  if (raw.expired === true) file.expired = true;
  return file;
}

function actionFromWire(raw: unknown): ChatAction | null {
  if (!isObj(raw) || typeof raw.l !== "string" || typeof raw.h !== "string") return null;
  const act: ChatAction = { l: raw.l, h: raw.h };
  if (raw.p === 1 || raw.p === true) act.p = 1;
  if (typeof raw.ic === "string" && raw.ic) act.ic = raw.ic;
  return act;
}

export function messageFromWire(raw: unknown): ChatMessage {
  const m = isObj(raw) ? raw : {};
  const text = str(m.text);
  if (m.who === "user") {
    const files = Array.isArray(m.attachments) ? m.attachments.map(fileFromWire).filter((f): f is ChatFile => f !== null) : [];
    return files.length > 0 ? { who: "user", text, files } : { who: "user", text };
  }
  if (m.who === "compact") {
    const t = isObj(m.topic) ? m.topic : {};
    return {
      who: "compact",
      text,
      count: num(m.count),
      topic: { label: str(t.label, "General") || "General", c: str(t.c, "#6f93b8") || "#6f93b8", ic: str(t.ic, "logo") || "logo" },
    };
  }
  const reply: ChatMessage = { who: "halcyr", text };
  if (Array.isArray(m.acts)) {
    const acts = m.acts.map(actionFromWire).filter((a): a is ChatAction => a !== null);
    if (acts.length > 0) reply.acts = acts;
  }
  if (m.thought === true) reply.thought = true;
  return reply;
}

/** A session of the wire as a `Chat`; its transcript counts as loaded exactly when `messages` is a list. */
export function chatFromWire(raw: unknown): Chat {
  const s = isObj(raw) ? raw : {};
  const loaded = Array.isArray(s.messages);
  const chat: Chat = {
    id: str(s.id),
    title: str(s.title),
    ts: num(s.ts),
    messages: loaded ? (s.messages as unknown[]).map(messageFromWire) : [],
    msgsLoaded: loaded,
  };
  if (isObj(s.ctx)) chat.ctx = s.ctx as ChatContext;
  return chat;
}

function topicFromWire(raw: unknown): MemoryTopic | null {
  if (!isObj(raw)) return null;
  const t = isObj(raw.topic) ? raw.topic : {};
  return {
    topic: { id: str(t.id, "general"), label: str(t.label, "General"), c: str(t.c, "#6f93b8"), ic: str(t.ic, "logo") },
    summary: str(raw.summary),
    signals: Array.isArray(raw.signals) ? raw.signals.filter(isObj).map((s) => ({ gist: str(s.gist) })) : [],
    count: num(raw.count),
  };
}

export function memoryFromWire(raw: unknown): Memory {
  const out: Memory = {};
  if (!isObj(raw)) return out;
  for (const [id, entry] of Object.entries(raw)) {
    const topic = topicFromWire(entry);
    if (topic) out[id] = topic;
  }
  return out;
}

export function pictureFromWire(raw: unknown): MemoryPicture | null {
  if (!isObj(raw)) return null;
  const picture: MemoryPicture = {};
  if (typeof raw.text === "string") picture.text = raw.text;
  if (raw.stale === true) picture.stale = true;
  return picture;
}

/** Text of a failed send: the answer's `detail`, else the too-large text for 413, else the status. */
export function sendFailureText(status: number, body: string, requestLength: number): string {
  try {
    const parsed: unknown = JSON.parse(body);
    if (isObj(parsed) && typeof parsed.detail === "string" && parsed.detail) return parsed.detail;
  } catch {
    // Not JSON: fall through to the fixed texts.
  }
  if (status === 413) {
    const size = requestLength > 0 ? ` (${(requestLength / 1048576).toFixed(1)} MB encoded)` : "";
    return `The server refused the message as too large${size}. Send fewer or smaller attachments.`;
  }
  return `chat failed (${status})`;
}

/** The message of a failure, or the fallback when it carries none. */
export function failureMessage(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.trim() ? message : fallback;
}
