import { describe, expect, it } from "vitest";
import { createChatStore, WORKSPACE_CHANGED_TEXT } from "./chatStore";
import { CHAT_PREFS_KEY } from "./prefs";
import { deferred, fakeService, memoryStorage, reply, settle } from "./testing/fakeService";
import { MEMORY_ID, PENDING_ID, type PendingAttachment } from "./types";

const session = (id: string, texts: string[] = [], extra: Record<string, unknown> = {}) => ({
  id,
  title: `chat ${id}`,
  ts: 1000,
  messages: texts.map((text, i) => ({ who: i % 2 === 0 ? "user" : "halcyr", text })),
  ...extra,
});

function setup(options: { workspace?: string | null; sessions?: unknown[] } = {}) {
  const service = fakeService();
  const storage = memoryStorage();
  let now = 5000;
  const store = createChatStore({
    request: service.request,
    storage: () => storage,
    now: () => now++,
    workspace: options.workspace === undefined ? "ws_a" : options.workspace,
    signedIn: () => true,
  });
  if (options.sessions) service.on("GET /v1/chat/sessions", () => reply({ sessions: options.sessions, memory: {}, picture: null }));
  return { service, store, storage };
}

const file = (name: string, size = 10): PendingAttachment => ({ name, mime: "text/plain", data_b64: "aGk=", size });

describe("sending", () => {
  it("ignores a message of spaces without attachments", async () => {
    const { store, service } = setup();
    store.send("   \n ");
    await settle();
    expect(service.calls).toHaveLength(0);
    expect(store.get().chats).toHaveLength(0);
  });

  it("starts a new chat under the placeholder and adopts the service's id", async () => {
    const { store, service } = setup();
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    const text = "Please build a drift detector for the billing service and more";
    store.send(`  ${text}  `);
    expect(store.get().curId).toBe(PENDING_ID);
    expect(store.get().chats[0]).toMatchObject({ id: PENDING_ID, title: text.slice(0, 42), msgsLoaded: true });
    expect(store.get().chats[0].messages).toEqual([{ who: "user", text }]);
    expect(store.get().sending).toBe(true);
    await settle();
    expect(service.calls[0].body).toEqual({ session_id: null, text });
    answer.resolve(reply({ session: session("c1", [text, "on it"]) }));
    await settle();
    expect(store.get().curId).toBe("c1");
    expect(store.get().chats.map((c) => c.id)).toEqual(["c1"]);
    expect(store.get().sending).toBe(false);
  });

  it("asks for deeper reasoning by switch or by the whole word, and sends attachments without the note", async () => {
    const { store, service } = setup();
    service.on("POST /v1/chat", () => reply({ session: session("c1", ["x", "y"]) }));
    store.send("hi", { attachments: [file("a.png"), file("b.pdf")] });
    await settle();
    expect(service.calls[0].body).toEqual({
      session_id: null,
      text: "hi",
      attachments: [
        { name: "a.png", mime: "text/plain", data_b64: "aGk=" },
        { name: "b.pdf", mime: "text/plain", data_b64: "aGk=" },
      ],
    });
    store.send("please ULTRATHINK about it");
    store.send("ultrathinking is not the word");
    store.send("plain", { think: true });
    await settle();
    expect(service.calls.slice(1).map((c) => c.body?.think)).toEqual([true, undefined, true]);
  });

  it("shows the attachment note in the bubble, alone when there is no text", () => {
    const { store, service } = setup();
    service.on("POST /v1/chat", () => deferred().promise);
    store.send("hi", { attachments: [file("a.png"), file("b.pdf")] });
    store.send("", { attachments: [file("c.txt")] });
    expect(store.get().chats[0].messages.map((m) => m.text)).toEqual(["hi\n\n[attached: a.png, b.pdf]", "[attached: c.txt]"]);
  });

  it("posts a second message after the first answer, into the chat the first created, keeping its bubble", async () => {
    const { store, service } = setup();
    const first = deferred();
    const second = deferred();
    service.on("POST /v1/chat", () => first.promise, () => second.promise);
    store.send("one");
    store.send("two");
    await settle();
    expect(service.callsTo("POST /v1/chat")).toHaveLength(1);
    expect(store.get().chats[0].messages.map((m) => m.text)).toEqual(["one", "two"]);
    first.resolve(reply({ session: { ...session("c1", ["one", "r1"]), ctx: { pct: 12 } } }));
    await settle();
    expect(service.callsTo("POST /v1/chat")[1].body).toMatchObject({ session_id: "c1", text: "two" });
    expect(store.get().chats).toHaveLength(1);
    expect(store.get().chats[0].messages.map((m) => m.text)).toEqual(["one", "r1", "two"]);
    second.resolve(reply({ session: session("c1", ["one", "r1", "two", "r2"]) }));
    await settle();
    expect(store.get().chats[0].messages.map((m) => m.text)).toEqual(["one", "r1", "two", "r2"]);
  });
});

describe("queued turns go to the chat they were typed into", () => {
  it("a turn typed into one chat is not sent to the chat opened before its turn", async () => {
    const { store, service } = setup({ sessions: [session("x", ["a", "b"]), session("y", ["c", "d"])] });
    await store.hydrate();
    const first = deferred();
    service.on("POST /v1/chat", () => first.promise, () => reply({ session: session("x", ["a", "b", "1", "r", "2", "r"]) }));
    store.select("x");
    store.send("1");
    store.send("2");
    store.select("y");
    first.resolve(reply({ session: session("x", ["a", "b", "1", "r"]) }));
    await settle();
    expect(service.callsTo("POST /v1/chat").map((c) => c.body?.session_id)).toEqual(["x", "x"]);
    expect(store.get().curId).toBe("y");
    expect(store.get().chats.find((c) => c.id === "y")?.messages).toHaveLength(2);
  });

  it("a turn typed into the placeholder goes to the chat the earlier answer created, whatever is open", async () => {
    const { store, service } = setup({ sessions: [session("y", ["c", "d"])] });
    await store.hydrate();
    const first = deferred();
    service.on("POST /v1/chat", () => first.promise, () => reply({ session: session("n1", ["1", "r", "2", "r"]) }));
    store.send("1");
    store.send("2");
    store.select("y");
    first.resolve(reply({ session: session("n1", ["1", "r"]) }));
    await settle();
    expect(service.callsTo("POST /v1/chat").map((c) => c.body?.session_id)).toEqual([null, "n1"]);
    // Only the placeholder's bubbles were carried over; the open chat kept its own messages.
    expect(store.get().chats.find((c) => c.id === "y")?.messages.map((m) => m.text)).toEqual(["c", "d"]);
    expect(store.get().curId).toBe("y");
  });

  it("a refresh keeps the placeholder of a first message on its way", async () => {
    const { store, service } = setup({ sessions: [session("y", ["c", "d"])] });
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    store.send("hello");
    await store.hydrate(true);
    expect(store.get().chats.map((c) => c.id)).toEqual(["y", PENDING_ID]);
    answer.resolve(reply({ session: session("n1", ["hello", "hi there"]) }));
    await settle();
    expect(store.get().chats.map((c) => c.id)).toEqual(["y", "n1"]);
    expect(store.get().curId).toBe("n1");
  });

  it("a reply whose chat a refresh dropped is still added to the chats", async () => {
    const { store, service } = setup();
    service.on("GET /v1/chat/sessions", () => reply({ sessions: [session("x", ["a", "b"])] }), () => reply({ sessions: [] }));
    await store.hydrate();
    store.select("x");
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    store.send("more");
    await store.hydrate(true);
    expect(store.get().chats).toEqual([]);
    answer.resolve(reply({ session: session("x", ["a", "b", "more", "ok"]) }));
    await settle();
    expect(store.get().chats.map((c) => c.messages.length)).toEqual([4]);
  });
});

describe("a list read before the store's own changes does not undo them", () => {
  it("keeps the chat a first message created and the answer held, and leaves deleted chats out", async () => {
    const { store, service } = setup();
    service.on("GET /v1/chat/sessions", () => reply({ sessions: [session("x", ["a", "b"]), session("y", ["c", "d"])] }));
    await store.hydrate();
    store.select("x");
    await settle();
    // The refresh reads the list before the answers below and the delete: it lands after them.
    const list = deferred();
    service.on("GET /v1/chat/sessions", () => list.promise);
    const refresh = store.hydrate(true);
    service.on("POST /v1/chat", () => reply({ session: session("x", ["a", "b", "more", "ok"], { ts: 2000 }) }), () => reply({ session: session("n1", ["picked up", "sure"]) }));
    store.send("more");
    await settle();
    store.newChat();
    store.send("picked up");
    await settle();
    await store.deleteChat("y");
    list.resolve(reply({ sessions: [session("x", ["a", "b"]), session("y", ["c", "d"])] }));
    await refresh;
    expect(store.get().chats.map((c) => [c.id, c.messages.length])).toEqual([
      ["x", 4],
      ["n1", 2],
    ]);
    expect(store.get().curId).toBe("n1");
  });

  it("a later list is taken whole: what it no longer has is gone", async () => {
    const { store, service } = setup();
    service.on("POST /v1/chat", () => reply({ session: session("n1", ["hi", "hello"]) }));
    const list = deferred();
    service.on("GET /v1/chat/sessions", () => list.promise, () => reply({ sessions: [] }));
    const first = store.hydrate(true);
    store.send("hi");
    await settle();
    list.resolve(reply({ sessions: [] }));
    await first;
    expect(store.get().chats.map((c) => c.id)).toEqual(["n1"]);
    await store.hydrate(true);
    expect(store.get().chats).toEqual([]);
  });
});

describe("a failed send", () => {
  it.each([
    ["a detail", () => reply({ detail: "model pool exhausted" }, 503), "model pool exhausted"],
    ["no detail", () => reply({ title: "x" }, 502), "chat failed (502)"],
    ["a dropped connection", () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
    ["a silent transport failure", () => Promise.reject(new Error("")), "Halcyr is unreachable."],
  ])("with %s takes the bubble back and returns text and attachments", async (_, answer, message) => {
    const { store, service } = setup();
    service.on("POST /v1/chat", answer, () => reply({ session: session("c9", ["next", "ok"]) }));
    store.send("first", { attachments: [file("notes.md")] });
    store.send("next");
    await settle();
    expect(store.get().error).toBe(message);
    expect(store.get().unsent).toEqual({ text: "first", attachments: [file("notes.md")] });
    expect(service.callsTo("POST /v1/chat")).toHaveLength(2);
    expect(store.get().chats.find((c) => c.id === "c9")?.messages.map((m) => m.text)).toEqual(["next", "ok"]);
  });

  it("leaves a bubble that is no longer last in place, and gathers the text of every failure", async () => {
    const { store, service } = setup();
    service.on("POST /v1/chat", () => reply({}, 500));
    store.send("one", { attachments: [file("a.txt")] });
    store.send("two", { attachments: [file("a.txt"), file("b.txt")] });
    await settle();
    expect(store.get().chats[0].messages.map((m) => m.text)).toEqual(["one\n\n[attached: a.txt]"]);
    expect(store.get().unsent).toEqual({ text: "one\n\ntwo", attachments: [file("a.txt"), file("b.txt")] });
  });
});

describe("loading", () => {
  it("keeps a loaded transcript while ts is unchanged and drops it when ts moved", async () => {
    const { store, service } = setup();
    service.on(
      "GET /v1/chat/sessions",
      () => reply({ sessions: [session("a", ["a1", "a2"]), session("b", ["b1", "b2"])] }),
      () => reply({ sessions: [{ id: "a", title: "A", ts: 1000 }, { id: "b", title: "B", ts: 2000 }] }),
    );
    service.on("GET /v1/chat/sessions/b", () => reply({ session: session("b", ["b1", "b2", "b3"]) }));
    await store.hydrate();
    await store.hydrate(true);
    const [a, b] = store.get().chats;
    expect(a).toMatchObject({ msgsLoaded: true, title: "A" });
    expect(a.messages).toHaveLength(2);
    expect(b).toMatchObject({ msgsLoaded: false, messages: [] });
    store.select("b");
    await settle();
    expect(store.get().chats[1].messages).toHaveLength(3);
  });

  it("loads the list once unless forced, and reports failures with the status", async () => {
    const { store, service } = setup();
    service.on("GET /v1/chat/sessions", () => reply({}, 503));
    await Promise.all([store.hydrate(), store.hydrate()]);
    await store.hydrate();
    expect(service.callsTo("GET /v1/chat/sessions")).toHaveLength(1);
    expect(store.get()).toMatchObject({ loaded: true, error: "sessions failed (503)" });
  });

  it("loads a transcript once at a time and names the failure", async () => {
    const { store, service } = setup({ sessions: [{ id: "a", title: "A", ts: 1 }] });
    await store.hydrate();
    service.on("GET /v1/chat/sessions/a", () => reply({}, 404));
    void store.ensureMessages("a");
    await store.ensureMessages("a");
    await settle();
    expect(service.callsTo("GET /v1/chat/sessions/a")).toHaveLength(1);
    expect(store.get().error).toBe("session failed (404)");
  });

  it("reads a compact marker without topic as General", async () => {
    const { store } = setup({ sessions: [{ id: "a", title: "A", ts: 1, messages: [{ who: "compact", text: "folded" }] }] });
    await store.hydrate();
    expect(store.get().chats[0].messages[0]).toEqual({ who: "compact", text: "folded", count: 0, topic: { label: "General", c: "#6f93b8", ic: "logo" } });
  });
});

describe("deleting and compacting", () => {
  it("deletes at once and ignores a 404", async () => {
    const { store, service } = setup({ sessions: [session("a", ["1", "2"])] });
    await store.hydrate();
    store.select("a");
    service.on("DELETE /v1/chat/sessions/a", () => reply({ detail: "gone" }, 404));
    await store.deleteChat("a");
    expect(store.get()).toMatchObject({ chats: [], curId: null, error: null });
  });

  it("compact all makes no request without chats", async () => {
    const { store, service } = setup();
    await store.compactAll();
    expect(service.calls).toHaveLength(0);
  });

  it("compact all empties the chats and shows the memory; a failure keeps them", async () => {
    const { store, service } = setup({ sessions: [session("a", ["1", "2"])] });
    await store.hydrate();
    service.on("POST /v1/chat/compact-all", () => reply({}, 500), () =>
      reply({ memory: { debug: { topic: { id: "debug", label: "Diagnostics", c: "#FFC53D", ic: "spark" }, summary: "s", signals: [{ gist: "g" }], count: 2 } }, picture: { text: "p" } }),
    );
    await store.compactAll();
    expect(store.get()).toMatchObject({ error: "compact-all failed (500)" });
    expect(store.get().chats).toHaveLength(1);
    await store.compactAll();
    expect(store.get()).toMatchObject({ chats: [], curId: MEMORY_ID, picture: { text: "p" } });
    expect(store.get().memory.debug.count).toBe(2);
  });

  it("folding a chat keeps it and shows the error when the fold fails", async () => {
    const { store, service } = setup({ sessions: [session("a", ["1", "2"], { ctx: { compact_token: "tok" } })] });
    await store.hydrate();
    store.select("a");
    service.on("POST /v1/chat/compact", () => reply({}, 500));
    await store.compactChat("a");
    expect(store.get().chats.map((c) => c.id)).toEqual(["a"]);
    expect(store.get()).toMatchObject({ curId: "a", error: "compact failed (500)" });
    expect(service.calls.at(-1)?.body).toEqual({ session_id: "a", keep: 0, compact_token: "tok" });
    expect(service.callsTo("DELETE /v1/chat/sessions/a")).toHaveLength(0);
  });

  it("folding the open chat removes it, deletes it and shows the memory", async () => {
    const { store, service } = setup({ sessions: [session("a", ["1", "2"])] });
    await store.hydrate();
    store.select("a");
    service.on("POST /v1/chat/compact", () => reply({ session: session("a") }));
    service.on("DELETE /v1/chat/sessions/a", () => new Response(null, { status: 204 }));
    service.on("GET /v1/chat/memory", () => reply({ memory: {}, picture: { text: "the picture", stale: true } }));
    await store.compactChat("a");
    expect(store.get()).toMatchObject({ chats: [], curId: MEMORY_ID, picture: { text: "the picture", stale: true } });
  });

  it.each([
    [{ auto: true }, 4],
    [{}, 2],
  ])("compacting the open chat with %o keeps %i messages", async (options, keep) => {
    const { store, service } = setup({ sessions: [session("a", ["1", "2", "3", "4", "5"])] });
    await store.hydrate();
    service.on("POST /v1/chat/compact", () => reply({ session: session("a", ["4", "5"]) }));
    service.on("GET /v1/chat/memory", () => reply({ memory: {}, picture: null }));
    await store.compactCurrent("a", options);
    expect(service.callsTo("POST /v1/chat/compact")[0].body).toEqual({ session_id: "a", keep });
    expect(store.get().chats[0].messages).toHaveLength(2);
  });

  it("a compaction the service suggested is cleared by its failure, which is shown", async () => {
    const { store, service } = setup();
    service.on("POST /v1/chat", () => reply({ session: session("a", ["1", "2"], { ctx: { pct: 88, compact_suggested: true } }) }));
    store.send("1");
    await settle();
    expect(store.get().compactingId).toBe("a");
    service.on("POST /v1/chat/compact", () => Promise.reject(new Error("")));
    await store.compactCurrent("a", { auto: true });
    expect(store.get()).toMatchObject({ compactingId: null, error: "Compaction failed." });
  });
});

describe("workspaces", () => {
  it("switching back shows the first workspace's chats and open chat at once, then refreshes", async () => {
    const { store, service } = setup();
    service.on(
      "GET /v1/chat/sessions",
      () => reply({ sessions: [session("a1", ["x", "y"])], memory: {}, picture: { text: "A" } }),
      () => reply({ sessions: [session("b1", ["x", "y"])] }),
      () => reply({ sessions: [session("a1", ["x", "y"]), session("a2", ["z", "w"])] }),
    );
    await store.hydrate();
    store.select("a1");
    store.swapWorkspace("ws_a", "ws_b");
    expect(store.get()).toMatchObject({ chats: [], curId: null, loaded: false });
    await settle();
    expect(store.get().chats.map((c) => c.id)).toEqual(["b1"]);
    store.swapWorkspace("ws_b", "ws_a");
    expect(store.get()).toMatchObject({ curId: "a1", loaded: true, picture: { text: "A" } });
    expect(store.get().chats.map((c) => c.id)).toEqual(["a1"]);
    await settle();
    expect(store.get().chats.map((c) => c.id)).toEqual(["a1", "a2"]);
  });

  it("drops answers that land after a switch", async () => {
    const { store, service } = setup();
    const list = deferred();
    const sent = deferred();
    service.on("GET /v1/chat/sessions", () => list.promise, () => reply({ sessions: [] }));
    service.on("POST /v1/chat", () => sent.promise);
    void store.hydrate();
    store.send("hello");
    await settle();
    store.swapWorkspace("ws_a", "ws_b");
    await settle();
    list.resolve(reply({ sessions: [session("old", ["1", "2"])] }));
    sent.resolve(reply({ session: session("old2", ["hello", "hi"]) }));
    await settle();
    expect(store.get().chats).toEqual([]);
    expect(store.get().curId).toBeNull();
  });

  it("returns a turn typed in the previous workspace to the composer instead of sending it to the new one", async () => {
    const { store, service } = setup();
    const first = deferred();
    service.on("GET /v1/chat/sessions", () => reply({ sessions: [] }));
    service.on("POST /v1/chat", () => first.promise);
    store.send("one");
    store.send("two");
    store.swapWorkspace("ws_a", "ws_b");
    first.resolve(reply({ session: session("c1", ["one", "r"]) }));
    await settle();
    expect(service.callsTo("POST /v1/chat")).toHaveLength(1);
    expect(store.get()).toMatchObject({ error: WORKSPACE_CHANGED_TEXT, unsent: { text: "two", attachments: [] }, sending: false });
  });

  it("follows the session: naming a new workspace is no switch, and a repeated switch call does nothing", async () => {
    const { store, service } = setup({ workspace: "new", sessions: [session("a", ["1", "2"])] });
    await store.hydrate();
    store.followWorkspace("ws_1");
    expect(store.get().chats).toHaveLength(1);
    expect(service.callsTo("GET /v1/chat/sessions")).toHaveLength(1);
    store.followWorkspace("ws_2");
    store.swapWorkspace("ws_1", "ws_2");
    await settle();
    expect(service.callsTo("GET /v1/chat/sessions")).toHaveLength(2);
    store.followWorkspace("ws_1");
    expect(store.get().chats.map((c) => c.id)).toEqual(["a"]);
  });
});

describe("view preferences", () => {
  it("persist under their key and are restored", () => {
    const { store, storage } = setup();
    store.setChatView("recent");
    store.toggleCollapsed("debug");
    store.toggleCollapsed("drift");
    store.toggleCollapsed("debug");
    expect(JSON.parse(storage.getItem(CHAT_PREFS_KEY)!)).toEqual({ state: { chatView: "recent", collapsed: ["drift"] }, version: 0 });
    const again = createChatStore({ request: fakeService().request, storage: () => storage, now: () => 0, workspace: null, signedIn: () => true });
    expect(again.get()).toMatchObject({ chatView: "recent", collapsed: ["drift"] });
  });
});
