// The conversation of the active workspace: chats, transcripts, memory and the outbox.
import { applyAnswer, isWorkspaceSwitch, keepLocalChanges, mergeHydrated, mergeUnsent, remapPending, rollbackBubble, titleFrom, bubbleText, wantsDeepThought, type LocalChange, type OutboxItem } from "./outbox";
import { carrySentImages } from "./fileCaches";
import { readChatPrefs, writeChatPrefs } from "./prefs";
import { MEMORY_ID, PENDING_ID, type Chat, type ChatFile, type ChatState, type ChatView, type Memory, type MemoryPicture, type PendingAttachment } from "./types";
import { chatFromWire, failureMessage, memoryFromWire, pictureFromWire, sendFailureText } from "./wire";

export interface ChatStoreDeps {
  /** Sends a request to a path of the service (the session is stamped on by the caller's road). */
  request: (path: string, init: RequestInit) => Promise<Response>;
  storage: () => Storage | null;
  now: () => number;
  /** The active workspace when the store starts. */
  workspace: string | null;
  /** Whether a token is held; a switch while signed out loads nothing. */
  signedIn: () => boolean;
}

export interface SendOptions {
  think?: boolean;
  attachments?: PendingAttachment[];
}

interface Snapshot {
  chats: Chat[];
  memory: Memory;
  picture: MemoryPicture | null;
  curId: string | null;
}

/** The stored files of the message just sent: the last user message of the answer that has any. */
function sentFiles(answer: Chat): ChatFile[] {
  for (let i = answer.messages.length - 1; i >= 0; i--) {
    const m = answer.messages[i]!;
    if (m.who === "user" && m.files && m.files.length > 0) return m.files;
  }
  return [];
}

export const WORKSPACE_CHANGED_TEXT = "Not sent: the workspace changed before this message's turn. Its text is back in the composer.";

type Obj = Record<string, unknown>;

class HttpFailure extends Error {}

export type ChatStore = ReturnType<typeof createChatStore>;

export function createChatStore(deps: ChatStoreDeps) {
  const prefs = readChatPrefs(deps.storage());
  let state: ChatState = {
    chats: [],
    memory: {},
    picture: null,
    curId: null,
    chatView: prefs.chatView,
    collapsed: prefs.collapsed,
    loaded: false,
    sending: false,
    thinkingDeep: false,
    compactingId: null,
    error: null,
    unsent: null,
  };
  const listeners = new Set<() => void>();
  const outbox: OutboxItem[] = [];
  let draining = false;
  const loading = new Set<string>();
  const stash = new Map<string | null, Snapshot>();
  let workspaceKey = deps.workspace;
  // Bumped by every workspace switch: an answer that lands under another generation is dropped.
  let generation = 0;
  let listLoad: Promise<void> | null = null;
  // Answers and removals made while list loads were on their way, in order: a load keeps those
  // made after it started, since the list it reads may predate them.
  const changes: (LocalChange & { seq: number })[] = [];
  let changeSeq = 0;
  let loadsOut = 0;

  function noteChange(id: string, gone: boolean) {
    if (loadsOut > 0) changes.push({ id, gone, seq: ++changeSeq });
  }

  function patch(next: Partial<ChatState>) {
    const before = state;
    state = { ...state, ...next };
    if (state.chatView !== before.chatView || state.collapsed !== before.collapsed) {
      writeChatPrefs(deps.storage(), { chatView: state.chatView, collapsed: state.collapsed });
    }
    for (const l of [...listeners]) l();
  }

  function call(path: string, method = "GET", body?: unknown): Promise<Response> {
    const init: RequestInit = { method, headers: { "content-type": "application/json" } };
    if (body !== undefined) init.body = typeof body === "string" ? body : JSON.stringify(body);
    return deps.request(path, init);
  }

  async function json(path: string, what: string, method = "GET", body?: unknown): Promise<Obj> {
    const res = await call(path, method, body);
    if (!res.ok) throw new HttpFailure(`${what} failed (${res.status})`);
    const parsed: unknown = await res.json();
    return parsed && typeof parsed === "object" ? (parsed as Obj) : {};
  }

  const sessionOf = (body: Obj, what: string, status = 200): Chat => {
    if (!body.session || typeof body.session !== "object") throw new HttpFailure(`${what} failed (${status})`);
    return chatFromWire(body.session);
  };

  const replaceChat = (chats: Chat[], chat: Chat) => chats.map((c) => (c.id === chat.id ? chat : c));

  async function readMemory(): Promise<Pick<ChatState, "memory" | "picture">> {
    const body = await json("/v1/chat/memory", "memory");
    return { memory: memoryFromWire(body.memory), picture: pictureFromWire(body.picture) };
  }

  async function loadList(gen: number) {
    const since = changeSeq;
    loadsOut += 1;
    try {
      const body = await json("/v1/chat/sessions", "sessions");
      if (gen !== generation) return;
      const incoming = (Array.isArray(body.sessions) ? body.sessions : []).map(chatFromWire);
      // The placeholder of a first message still on its way is not the service's yet: it stays.
      const placeholder = outbox.some((item) => item.into === PENDING_ID) ? state.chats.find((c) => c.id === PENDING_ID) : undefined;
      const later = changes.filter((c) => c.seq > since);
      const merged = keepLocalChanges(mergeHydrated(state.chats, incoming), state.chats, later);
      patch({
        chats: placeholder ? [...merged, placeholder] : merged,
        memory: memoryFromWire(body.memory),
        picture: pictureFromWire(body.picture),
        loaded: true,
        error: null,
      });
      if (state.curId && state.curId !== MEMORY_ID) void store.ensureMessages(state.curId);
    } catch (error) {
      if (gen !== generation) return;
      patch({ loaded: true, error: failureMessage(error, "Could not load chats.") });
    } finally {
      loadsOut -= 1;
      if (loadsOut === 0) changes.length = 0;
    }
  }

  function sendBody(item: OutboxItem): string {
    const body: Obj = { session_id: item.into === PENDING_ID ? null : item.into, text: item.text };
    if (item.think) body.think = true;
    if (item.attachments && item.attachments.length > 0) {
      body.attachments = item.attachments.map(({ name, mime, data_b64 }) => ({ name, mime, data_b64 }));
    }
    return JSON.stringify(body);
  }

  async function post(item: OutboxItem): Promise<Chat> {
    const body = sendBody(item);
    const res = await call("/v1/chat", "POST", body);
    if (!res.ok) {
      const text = await res.text().catch(() => "");
      throw new HttpFailure(sendFailureText(res.status, text, body.length));
    }
    return sessionOf((await res.json()) as Obj, "chat", res.status);
  }

  async function drain() {
    draining = true;
    while (outbox.length > 0) {
      const item = outbox[0];
      if (item.workspace !== workspaceKey) {
        // Typed in another workspace: sending it now would put it in this one.
        outbox.shift();
        patch({ error: WORKSPACE_CHANGED_TEXT, unsent: mergeUnsent(state.unsent, item.text, item.attachments) });
        continue;
      }
      const sentTo = item.into;
      const gen = generation;
      patch({ sending: true, thinkingDeep: item.think });
      try {
        const answer = await post(item);
        outbox.shift();
        if (item.attachments) carrySentImages(item.attachments, sentFiles(answer));
        if (gen !== generation) continue;
        if (sentTo === PENDING_ID) remapPending(outbox, answer.id);
        noteChange(answer.id, false);
        patch({
          chats: applyAnswer(state.chats, sentTo, answer, outbox),
          curId: state.curId === sentTo ? answer.id : state.curId,
          compactingId: answer.ctx?.compact_suggested === true ? answer.id : state.compactingId,
        });
      } catch (error) {
        outbox.shift();
        patch({
          chats: gen === generation ? rollbackBubble(state.chats, sentTo, item.bubble) : state.chats,
          error: failureMessage(error, "Halcyr is unreachable."),
          unsent: mergeUnsent(state.unsent, item.text, item.attachments),
        });
      }
    }
    draining = false;
    patch({ sending: false, thinkingDeep: false });
  }

  function clearCompacting(id: string) {
    return state.compactingId === id ? null : state.compactingId;
  }

  const store = {
    get: (): ChatState => state,
    subscribe(listener: () => void): () => void {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },

    /** Loads the chat list and memory; only the first call loads unless forced. */
    hydrate(force = false): Promise<void> {
      if (!force && (state.loaded || listLoad)) return listLoad ?? Promise.resolve();
      const run = loadList(generation).finally(() => {
        if (listLoad === run) listLoad = null;
      });
      listLoad = run;
      return run;
    },

    async ensureMessages(id: string): Promise<void> {
      const chat = state.chats.find((c) => c.id === id);
      if (!chat || chat.msgsLoaded || loading.has(id)) return;
      loading.add(id);
      const gen = generation;
      try {
        const body = await json(`/v1/chat/sessions/${encodeURIComponent(id)}`, "session");
        const session = sessionOf(body, "session");
        if (gen === generation) patch({ chats: replaceChat(state.chats, session) });
      } catch (error) {
        if (gen === generation) patch({ error: failureMessage(error, "Could not load the chat.") });
      } finally {
        loading.delete(id);
      }
    },

    select(id: string | null): void {
      patch({ curId: id });
      if (id !== null) void store.ensureMessages(id);
    },
    openMemory: () => patch({ curId: MEMORY_ID }),
    newChat: () => patch({ curId: null }),
    dismissError: () => patch({ error: null }),
    claimUnsent: () => patch({ unsent: null }),

    send(text: string, options: SendOptions = {}): void {
      const trimmed = text.trim();
      const attachments = options.attachments ?? [];
      if (!trimmed && attachments.length === 0) return;
      const think = wantsDeepThought(trimmed, options.think);
      const target = state.curId && state.curId !== MEMORY_ID ? state.curId : PENDING_ID;
      const now = deps.now();
      let chats = state.chats;
      if (!chats.some((c) => c.id === target)) {
        chats = [...chats, { id: target, title: titleFrom(trimmed), ts: now, messages: [], msgsLoaded: true }];
      }
      const bubble = bubbleText(trimmed, attachments);
      chats = chats.map((c) => (c.id === target ? { ...c, ts: now, messages: [...c.messages, { who: "user", text: bubble }] } : c));
      patch({ chats, curId: target, error: null, unsent: null });
      outbox.push({
        text: trimmed,
        think,
        attachments: attachments.length > 0 ? attachments : undefined,
        bubble,
        into: target,
        workspace: workspaceKey,
      });
      if (!draining) void drain();
    },

    async deleteChat(id: string): Promise<void> {
      noteChange(id, true);
      patch({ chats: state.chats.filter((c) => c.id !== id), curId: state.curId === id ? null : state.curId });
      try {
        const res = await call(`/v1/chat/sessions/${encodeURIComponent(id)}`, "DELETE");
        if (!res.ok && res.status !== 404) throw new HttpFailure(`delete failed (${res.status})`);
      } catch {
        // The chat is gone from the list either way; a failed delete shows nothing.
      }
    },

    /** Folds a whole chat into memory; the chat stays when the fold fails. */
    async compactChat(id: string): Promise<void> {
      const gen = generation;
      const token = state.chats.find((c) => c.id === id)?.ctx?.compact_token;
      try {
        await json("/v1/chat/compact", "compact", "POST", { session_id: id, keep: 0, ...(token ? { compact_token: token } : {}) });
      } catch (error) {
        if (gen === generation) patch({ error: failureMessage(error, "Compaction failed.") });
        return;
      }
      if (gen !== generation) return;
      noteChange(id, true);
      patch({ chats: state.chats.filter((c) => c.id !== id), curId: state.curId === id ? MEMORY_ID : state.curId });
      try {
        const res = await call(`/v1/chat/sessions/${encodeURIComponent(id)}`, "DELETE");
        if (!res.ok && res.status !== 404) return;
        const memory = await readMemory();
        if (gen === generation) patch(memory);
      } catch {
        // The fold happened; a stale memory view is refreshed by the next load.
      }
    },

    async compactCurrent(id: string, options: { auto?: boolean } = {}): Promise<void> {
      const gen = generation;
      const token = state.chats.find((c) => c.id === id)?.ctx?.compact_token;
      try {
        const body = await json("/v1/chat/compact", "compact", "POST", {
          session_id: id,
          keep: options.auto ? 4 : 2,
          ...(token ? { compact_token: token } : {}),
        });
        const session = sessionOf(body, "compact");
        if (gen !== generation) return;
        patch({ chats: replaceChat(state.chats, session), compactingId: clearCompacting(id) });
        const memory = await readMemory();
        if (gen === generation) patch(memory);
      } catch (error) {
        if (gen === generation) patch({ error: failureMessage(error, "Compaction failed."), compactingId: clearCompacting(id) });
      }
    },

    async compactAll(): Promise<void> {
      if (state.chats.length === 0) return;
      const gen = generation;
      try {
        const body = await json("/v1/chat/compact-all", "compact-all", "POST");
        if (gen !== generation) return;
        for (const chat of state.chats) noteChange(chat.id, true);
        patch({ chats: [], curId: MEMORY_ID, memory: memoryFromWire(body.memory), picture: pictureFromWire(body.picture) });
      } catch (error) {
        if (gen === generation) patch({ error: failureMessage(error, "Compact all failed.") });
      }
    },

    /**
     * Puts the chats of the workspace left aside and shows those of the new one: at once from
     * the stash when it was seen before, then refreshed. Only the store's own workspace counts
     * as the previous one, so a second call for the same change does nothing.
     */
    swapWorkspace(_previous: string | null, next: string | null): void {
      if (next === workspaceKey) return;
      stash.set(workspaceKey, { chats: state.chats, memory: state.memory, picture: state.picture, curId: state.curId });
      generation += 1;
      workspaceKey = next;
      listLoad = null;
      const saved = stash.get(next);
      const cleared = { error: null, sending: false, thinkingDeep: false, compactingId: null };
      if (saved) patch({ ...saved, loaded: true, ...cleared });
      else patch({ chats: [], memory: {}, picture: null, curId: null, loaded: false, ...cleared });
      if (deps.signedIn()) void store.hydrate(true);
    },

    /** Follows the session's active workspace; the service naming an unnamed one is no switch. */
    followWorkspace(next: string | null): void {
      if (isWorkspaceSwitch(workspaceKey, next)) {
        store.swapWorkspace(workspaceKey, next);
        return;
      }
      for (const item of outbox) if (item.workspace === workspaceKey) item.workspace = next;
      workspaceKey = next;
    },

    setChatView: (view: ChatView) => patch({ chatView: view }),
    toggleCollapsed(topicId: string): void {
      const collapsed = state.collapsed.includes(topicId) ? state.collapsed.filter((t) => t !== topicId) : [...state.collapsed, topicId];
      patch({ collapsed });
    },
  };
  return store;
}

/** The open chat, if any. */
export function currentChat(state: ChatState): Chat | undefined {
  return state.curId ? state.chats.find((c) => c.id === state.curId) : undefined;
}
