import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, reply } from "./testing/fakeService";
import { chatStore, service, useChat } from "./testing/liveStoreMock";
import type { Chat, ChatFile, ChatMessage } from "./types";

vi.mock("./liveChatStore", () => import("./testing/liveStoreMock"));
const fetched: string[] = [];
const files = new Map<string, () => Response>();
vi.mock("../core/fetch", () => ({
  serviceFetch: async (url: string) => {
    fetched.push(url);
    const answer = [...files.entries()].find(([path]) => url.endsWith(path))?.[1];
    return answer ? answer() : new Response("nope", { status: 404 });
  },
}));

const { ChatThread } = await import("./ChatThread");
const { MessageAttachment } = await import("./FilePieces");
const { sizeMemo } = await import("./fileCaches");
const { Composer } = await import("./Composer");

URL.createObjectURL = vi.fn((blob: Blob) => `blob:test/${blob.size}-${Math.random()}`);
URL.revokeObjectURL = vi.fn();

const file = (id: string, name: string, mime: string, extra: Partial<ChatFile> = {}): ChatFile => ({ id, name, mime, size: 2048, url: `/v1/files/${id}`, ...extra });

beforeEach(() => {
  fetched.length = 0;
  files.clear();
  service.calls.length = 0;
  chatStore.swapWorkspace(null, `ws_${Math.random()}`);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("attachments of a sent message", () => {
  it("shows an expired picture as a card and never fetches it", () => {
    render(<MessageAttachment name="shot.png" file={file("a1", "shot.png", "image/png", { expired: true })} />);
    expect(screen.getByText("shot.png")).toBeInTheDocument();
    expect(screen.getByText("2.0 KB")).toBeInTheDocument();
    expect(fetched).toEqual([]);
  });

  it("fetches each stored picture by its own id, even when two share a name", async () => {
    files.set("/v1/files/a1", () => new Response("one"));
    files.set("/v1/files/a2", () => new Response("second"));
    render(
      <>
        <MessageAttachment name="image.png" file={file("a1", "image.png", "image/png")} />
        <MessageAttachment name="image.png" file={file("a2", "image.png", "image/png")} />
      </>,
    );
    const opened = await screen.findAllByRole("button", { name: "open image.png" });
    expect(opened).toHaveLength(2);
    const sources = opened.map((b) => b.querySelector("img")!.getAttribute("src"));
    expect(new Set(sources).size).toBe(2);
    expect(fetched.map((u) => u.replace(/^.*\/v1/, "/v1")).sort()).toEqual(["/v1/files/a1", "/v1/files/a2"]);
  });

  it("opens text with a highlight language and not plain text", async () => {
    files.set("/v1/files/p1", () => new Response("def f():\n    return 1\n"));
    render(
      <>
        <MessageAttachment name="notes.txt" file={file("t1", "notes.txt", "text/plain")} />
        <MessageAttachment name="pool.py" file={file("p1", "pool.py", "text/x-python")} />
      </>,
    );
    expect(screen.queryByRole("button", { name: /notes\.txt/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /pool\.py/ }));
    const dialog = await screen.findByRole("dialog", { name: "pool.py" });
    expect(dialog).toHaveTextContent("def f():");
    await vi.waitFor(() => expect(dialog.querySelector(".hljs-keyword")).not.toBeNull());
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("says why a file could not be read", async () => {
    files.set("/v1/files/g1", () => new Response("gone", { status: 410 }));
    render(<MessageAttachment name="main.go" file={file("g1", "main.go", "text/plain")} />);
    fireEvent.click(screen.getByRole("button", { name: /main\.go/ }));
    expect(await screen.findByRole("dialog", { name: "main.go" })).toHaveTextContent("could not read main.go — the server answered 410");
  });

  it("shows a name the files do not list as a card with the remembered size, not openable", () => {
    sizeMemo.set("report.md", 3 * 1048576);
    render(<MessageAttachment name="report.md" />);
    expect(screen.getByText("3.0 MB")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("a just-sent image", () => {
  function Conversation() {
    const chat = useChat((s) => s.chats.find((c) => c.id === s.curId));
    return (
      <MemoryRouter>
        {chat && <ChatThread chat={chat} />}
        <Composer onSend={(text, options) => chatStore.send(text, options)} />
      </MemoryRouter>
    );
  }
  const stored = (id: string, size: number) => ({ attachment_id: id, name: "shot.png", mime: "image/png", size_bytes: size, url: `/v1/files/${id}` });
  const thumbs = () => [...document.querySelectorAll("article.msg--user img")].map((img) => img.getAttribute("src"));

  it("keeps the composer's picture when the answer brings ids, each file its own, fetching nothing", async () => {
    const answer = deferred();
    service.on("POST /v1/chat", answer.promise);
    const { container } = render(<Conversation />);
    const input = container.querySelector("input[type=file]") as HTMLInputElement;
    const first = new File(["one"], "shot.png", { type: "image/png" });
    const second = new File(["second"], "shot.png", { type: "image/png" });
    await act(async () => fireEvent.change(input, { target: { files: [first, second] } }));
    await vi.waitFor(() => expect(screen.getAllByRole("button", { name: "remove shot.png" })).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(thumbs()).toHaveLength(2);

    await act(async () => {
      answer.resolve(
        reply({
          session: {
            id: "c1",
            title: "shots",
            ts: 2,
            messages: [
              { who: "user", text: "[attached: shot.png, shot.png]", attachments: [stored("a1", 3), stored("a2", 6)] },
              { who: "halcyr", text: "two shots" },
            ],
          },
        }),
      );
      await answer.promise;
    });
    await vi.waitFor(() => expect(chatStore.get().curId).toBe("c1"));
    expect(thumbs()).toEqual([`data:image/png;base64,${btoa("one")}`, `data:image/png;base64,${btoa("second")}`]);
    expect(document.querySelector("article.msg--user .file-card")).toBeNull();
    expect(fetched).toEqual([]);
  });
});

const msgs = (...texts: Array<[ChatMessage["who"], string]>): ChatMessage[] =>
  texts.map(([who, text]) => (who === "compact" ? { who, text, count: 3, topic: { label: "General", c: "#6f93b8", ic: "logo" } } : ({ who, text } as ChatMessage)));

function renderThread(chat: Chat) {
  return render(
    <MemoryRouter>
      <ChatThread chat={chat} />
    </MemoryRouter>,
  );
}

describe("the thread", () => {
  it("disables compaction for two real messages whatever the markers", () => {
    renderThread({ id: "c", title: "T", ts: 1, msgsLoaded: true, messages: msgs(["compact", "x"], ["user", "a"], ["compact", "y"], ["halcyr", "b"]) });
    expect(screen.getByRole("button", { name: "Compact context into memory" })).toBeDisabled();
  });

  it("runs the staged display, then asks to keep two messages", async () => {
    vi.useFakeTimers();
    service.on("POST /v1/chat/compact", () => reply({ session: { id: "c", title: "T", ts: 2, messages: [] } }));
    service.on("GET /v1/chat/memory", () => reply({ memory: {}, picture: null }));
    renderThread({ id: "c", title: "T", ts: 1, msgsLoaded: true, messages: msgs(["user", "a"], ["halcyr", "b"], ["user", "c"], ["halcyr", "d"]) });
    fireEvent.click(screen.getByRole("button", { name: "Compact context into memory" }));
    expect(screen.getByText("Compacting context…")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(300));
    expect(screen.getByText("2 messages · 780 tokens")).toBeInTheDocument();
    expect(screen.getByText("10%")).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(3600));
    expect(screen.getByText("Compacted")).toBeInTheDocument();
    expect(service.callsTo("POST /v1/chat/compact")).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(900));
    expect(service.callsTo("POST /v1/chat/compact")[0].body).toEqual({ session_id: "c", keep: 2 });
  });

  it("makes no request when the chat closes before the display ends", async () => {
    vi.useFakeTimers();
    const view = renderThread({ id: "c", title: "T", ts: 1, msgsLoaded: true, messages: msgs(["user", "a"], ["halcyr", "b"], ["user", "c"]) });
    fireEvent.click(screen.getByRole("button", { name: "Compact context into memory" }));
    await act(async () => vi.advanceTimersByTime(2000));
    view.unmount();
    await act(async () => vi.advanceTimersByTime(5000));
    expect(service.calls).toHaveLength(0);
  });

  it("types out a reply that arrives while open, and shows a reopened chat whole", async () => {
    const base: Chat = { id: "c", title: "T", ts: 1, msgsLoaded: true, messages: msgs(["user", "hello"]) };
    const view = renderThread(base);
    const answered = { ...base, messages: [...base.messages, { who: "halcyr", text: "word ".repeat(40) } as ChatMessage] };
    view.rerender(
      <MemoryRouter>
        <ChatThread chat={answered} />
      </MemoryRouter>,
    );
    expect(document.querySelector("article.msg--halcyr[aria-busy='true']")).not.toBeNull();
    await vi.waitFor(() => expect(document.querySelector("article.msg--halcyr[aria-busy='true']")).toBeNull(), { timeout: 3000 });
    cleanup();
    renderThread(answered);
    expect(document.querySelector("article.msg--halcyr[aria-busy='true']")).toBeNull();
  });
});
