import "fake-indexeddb/auto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { signedInService } from "../../runs/testing/signedInService";
import { toastStore } from "../../shell/toast";
import { fakeSockets, type FakeSocket } from "../wire/fakeSocket";
import { sessionTabs } from "./tabsStore";
import { cacheKey, readEntry, writeEntry } from "../history/deviceCache";
import TerminalScreen, { SocketFactoryContext } from "./TerminalScreen";

// The emulator draws on a canvas, which the test page lacks; a stand-in records what it is given.
const emulators: Array<{ written: Array<string | Uint8Array>; typed: (data: string) => void }> = [];
vi.mock("@xterm/xterm", () => ({
  Terminal: class {
    rows = 24;
    cols = 80;
    written: Array<string | Uint8Array> = [];
    private onDataHandler: (d: string) => void = () => undefined;
    constructor() {
      emulators.push({ written: this.written, typed: (d) => this.onDataHandler(d) });
    }
    loadAddon() {}
    open() {}
    write(data: string | Uint8Array) {
      this.written.push(data);
    }
    reset() {}
    resize() {}
    dispose() {}
    onData(handler: (d: string) => void) {
      this.onDataHandler = handler;
      return { dispose() {} };
    }
    onResize() {
      return { dispose() {} };
    }
  },
}));
vi.mock("@xterm/addon-fit", () => ({ FitAddon: class { proposeDimensions() { return undefined; } } }));
vi.mock("@xterm/xterm/css/xterm.css", () => ({}));

type Handler = (req: Request) => Response | Promise<Response>;
const rows = [
  { work_session_id: "id-a", slug: "alpha", status: "active", project_ref: "core", epic_ref: "E1", branch: "ws/alpha", model: "opus", reasoning_effort: "think" },
  { work_session_id: "id-b", slug: "beta", status: "dormant", project_ref: "web", branch: "ws/beta", model: "deepseek/v4" },
  { work_session_id: "id-c", slug: "gone-one", status: "reaped" },
];
let extra: Handler | null = null;
const base: Handler = (req) => {
  const path = new URL(req.url).pathname;
  if (path === "/v1/work-sessions") return Response.json({ sessions: rows });
  if (path === "/v1/models") return Response.json({ models: [{ provider_id: "openai", model_id: "gpt-5.5", label: "GPT-5.5", connection: "connected" }] });
  if (path === "/v1/agents") return Response.json({ agents: [{ id: "reviewer", role: "review", model: "opus" }] });
  if (path === "/v1/workspaces") return Response.json({ workspaces: [{ workspace_id: "ws1", name: "Acme", role: "owner" }] });
  return new Response(null, { status: 404 });
};
const asked = signedInService((req) => extra?.(req) ?? base(req));

let sockets = fakeSockets();
beforeEach(() => {
  sockets = fakeSockets();
  emulators.length = 0;
  extra = null;
  sessionTabs.reset();
  toastStore.set(null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <SocketFactoryContext.Provider value={sockets.factory}>
        <TerminalScreen />
      </SocketFactoryContext.Provider>
    </QueryClientProvider>,
  );
}

const channel = (kind: "agent" | "attach", slug: string): FakeSocket => {
  const found = sockets.made.filter((s) => s.url.includes(`/v1/terminal/${kind}?session=${slug}&`));
  if (!found.length) throw new Error(`no ${kind} socket for ${slug}`);
  return found.at(-1)!;
};
const composer = () => screen.getByRole("textbox", { name: "message" });
const type = (text: string) => fireEvent.change(composer(), { target: { value: text } });
const enter = (init: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(composer(), { key: "Enter", ...init });
const note = () => within(screen.getByRole("contentinfo", { name: "session status" })).getAllByRole("status")[1]!;

/** The screen with "alpha" attached and both its channels open. */
async function attached(slug = "alpha") {
  sessionTabs.selectWorkspace("ws1");
  sessionTabs.open({ slug, project: "core", epic: "E1" });
  show();
  await waitFor(() => channel("agent", slug));
  act(() => {
    channel("agent", slug).open();
    channel("attach", slug).open();
  });
  await screen.findByText("Claude Opus");
}

describe("closing from the tab menu", () => {
  it("the tab's × opens its menu and closes it again; Detach there closes the tab", async () => {
    await attached();
    const button = screen.getByRole("button", { name: "session menu alpha" });
    fireEvent.click(button);
    expect(screen.getByRole("menu", { name: "alpha" })).toBeInTheDocument();
    expect(button).toHaveAttribute("aria-expanded", "true");
    fireEvent.click(button);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(button);
    fireEvent.click(screen.getByRole("menuitem", { name: /Detach/ }));
    expect(screen.queryByRole("tab", { name: /alpha/ })).toBeNull();
  });

  it("waits five seconds with an undo, then sends the close to the workspace it was asked in", async () => {
    const path = (req: Request) => new URL(req.url).pathname;
    extra = (req) => (path(req) === "/v1/work-sessions/alpha/close" || path(req) === "/v1/work-sessions/alpha" ? Response.json({ ...rows[0], close_state: "requested" }) : null!);
    await attached();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const menu = () => {
      fireEvent.contextMenu(screen.getByRole("tab", { name: /alpha/ }), { clientX: 40, clientY: 30 });
      fireEvent.click(screen.getByRole("menuitem", { name: /Close & finish/ }));
    };
    menu();
    const status = screen.getByRole("contentinfo", { name: "session status" });
    expect(within(status).getByText(/Closing alpha/)).toBeInTheDocument();
    fireEvent.click(within(status).getByRole("button", { name: "undo" }));
    await act(async () => vi.advanceTimersByTime(6000));
    const closes = () => asked.filter((r) => new URL(r.url).pathname === "/v1/work-sessions/alpha/close");
    expect(closes()).toHaveLength(0);
    menu();
    await act(async () => vi.advanceTimersByTime(5000));
    expect(closes()).toHaveLength(1);
    expect(closes()[0]!.headers.get("x-halcyr-workspace")).toBe("ws1");
    for (let i = 0; i < 5; i++) await act(async () => vi.advanceTimersByTimeAsync(50));
    expect(screen.getByText(/Close requested — starting/)).toBeInTheDocument();
    expect(within(status).queryByText(/Closing alpha/)).toBeNull();
  });
});

describe("terminal screen", () => {
  it("without a session it says so and refuses to send", async () => {
    sessionTabs.selectWorkspace("ws1");
    show();
    expect(screen.getByText("no session attached")).toBeInTheDocument();
    expect(composer()).toHaveAttribute("placeholder", "attach a session first (⌘T)");
    type("hello");
    enter();
    expect(toastStore.get()).toBe("No session attached — open one from the sessions board (⌘T)");
    expect(screen.getByRole("button", { name: "attach files" })).toBeDisabled();
  });

  it("resumes a session from the picker, reopening a dormant one, and connects both channels", async () => {
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/beta/reopen" ? Response.json({ ...rows[1], status: "active" }) : null!);
    sessionTabs.selectWorkspace("ws1");
    show();
    fireEvent.click(screen.getByRole("button", { name: "New session" }));
    const picker = await screen.findByRole("dialog", { name: "New session" });
    await within(picker).findByText("beta");
    expect(within(picker).queryByText("gone-one")).toBeNull();
    fireEvent.click(within(picker).getByText("beta"));
    await screen.findByRole("tab", { name: /beta/ });
    expect(asked.some((r) => r.method === "POST" && new URL(r.url).pathname === "/v1/work-sessions/beta/reopen")).toBe(true);
    expect(channel("agent", "beta").url).toBe("ws://127.0.0.1:8443/v1/terminal/agent?session=beta&workspace=ws1");
    expect(channel("attach", "beta").protocols).toEqual(["halcyr.term.v1", "bearer.tok"]);
    expect(screen.getByText("Acme ▸ web ▸ — ▸ ws/beta")).toBeInTheDocument();
    // A model without reasoning control disables the depth switch.
    for (const b of within(screen.getByRole("group", { name: "thinking depth" })).getAllByRole("button")) expect(b).toBeDisabled();
  });

  it("sends a turn, shows the engine's answer once, and puts a refused turn back", async () => {
    await attached();
    type("  hello there ");
    enter();
    expect(channel("agent", "alpha").json()).toEqual([{ t: "user", text: "hello there" }]);
    expect(composer()).toHaveValue("");
    const answer = JSON.stringify({ t: "ev", seq: 1, e: { type: "assistant", message: { content: [{ type: "text", text: "On it." }] } } });
    act(() => {
      channel("agent", "alpha").message(answer);
      channel("agent", "alpha").message(answer);
    });
    // The first prose waits for the Markdown renderer to load; the wait is a guard against a hang.
    expect(await screen.findAllByText("On it.", {}, { timeout: 15_000 })).toHaveLength(1);
    act(() => channel("agent", "alpha").message(JSON.stringify({ t: "ev", seq: 2, e: { type: "system", subtype: "send_refused", text: "retry me" } })));
    expect(toastStore.get()).toBe("Terminal is restarting — retry shortly.");
    expect(composer()).toHaveValue("retry me");
  });

  it("keeps the text when the channel is down", async () => {
    await attached();
    act(() => channel("agent", "alpha").drop(4404));
    type("still here");
    enter();
    expect(toastStore.get()).toBe("Halcyr is reconnecting — try again in a moment.");
    expect(composer()).toHaveValue("still here");
  });

  it.each([
    ["/agent", "Name an agent: /agent <name> <task>"],
    ["/route", "Add a task: /route <what to run in the background>"],
    ["/model", "Pick a model: /model fable | opus | sonnet | haiku | openai/gpt-5.5"],
    ["/model gpt-9", "Unknown model — choose fable, opus, sonnet, haiku, openai/gpt-5.5"],
  ])("%s shows a note and sends nothing", async (text, words) => {
    await attached();
    type(text);
    fireEvent.keyDown(composer(), { key: "Escape" });
    enter();
    expect(note()).toHaveTextContent(words);
    expect(channel("agent", "alpha").sent).toEqual([]);
  });

  it.each([
    ["/agent reviewer check the diff", { t: "user", text: "/agent reviewer check the diff" }],
    ["/compact keep the plan", { t: "user", text: "/compact keep the plan" }],
    ["/context", { t: "user", text: "/context" }],
  ])("%s goes to the engine as a turn", async (text, frame) => {
    await attached();
    type(text);
    fireEvent.keyDown(composer(), { key: "Escape" });
    enter();
    expect(channel("agent", "alpha").json()).toEqual([frame]);
  });

  it("/model matches in any case, posts the canonical value and restarts the engine's channel", async () => {
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/alpha/model" ? Response.json({ ...rows[0], model: "sonnet" }) : null!);
    await attached();
    const first = channel("agent", "alpha");
    type("/model SONNET");
    enter();
    await waitFor(() => expect(toastStore.get()).toBe("Model set to sonnet"));
    const post = asked.find((r) => new URL(r.url).pathname === "/v1/work-sessions/alpha/model")!;
    expect(await post.json()).toEqual({ model: "sonnet" });
    expect(channel("agent", "alpha")).not.toBe(first);
    expect(screen.getByRole("button", { name: "Claude Sonnet" })).toBeInTheDocument();
  });

  it("the slash menu moves cyclically, inserts on Enter and lists agents", async () => {
    await attached();
    type("/co");
    const menu = screen.getByRole("listbox", { name: "commands" });
    expect(within(menu).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "/contextcontext-window breakdown (engine’s own numbers)",
      "/compactcompact old history — frees context",
    ]);
    fireEvent.keyDown(composer(), { key: "ArrowUp" });
    enter();
    expect(composer()).toHaveValue("/compact ");
    type("/agent re");
    expect(within(screen.getByRole("listbox", { name: "commands" })).getByRole("option")).toHaveTextContent("reviewerreview · opus");
  });

  it("routes a task to a background agent from the route card", async () => {
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/alpha/dispatch" ? Response.json({ slug: "alpha-bg-1" }) : null!);
    await attached();
    type("/route migrate the schema");
    expect(screen.getByText("→ background")).toBeInTheDocument();
    fireEvent.keyDown(composer(), { key: "Escape" });
    enter();
    const card = screen.getByRole("region", { name: "route to a background agent" });
    expect(within(card).getByText("migrate the schema")).toBeInTheDocument();
    fireEvent.click(within(card).getByRole("button", { name: "→ run in background" }));
    await waitFor(() => expect(toastStore.get()).toBe("Dispatched background agent alpha-bg-1"));
    expect(note()).toHaveTextContent("→ background agent spawned: alpha-bg-1");
    expect(screen.queryByRole("region", { name: "route to a background agent" })).toBeNull();
  });

  it("Cmd or Ctrl with Enter dispatches the text as a background agent; a failure keeps it", async () => {
    let ok = true;
    extra = (req) =>
      new URL(req.url).pathname === "/v1/work-sessions/alpha/dispatch" ? (ok ? Response.json({ slug: "alpha-bg-2" }) : new Response(null, { status: 502 })) : null!;
    await attached();
    type("write the release notes");
    enter({ ctrlKey: true });
    await waitFor(() => expect(toastStore.get()).toBe("Dispatched background agent alpha-bg-2"));
    expect(composer()).toHaveValue("");
    ok = false;
    type("again");
    enter({ metaKey: true });
    await waitFor(() => expect(toastStore.get()).toBe("work-session request failed (502)"));
    expect(composer()).toHaveValue("again");
    expect(channel("agent", "alpha").sent).toEqual([]);
  });

  it("a failed depth change says why and keeps the screen", async () => {
    extra = (req) =>
      new URL(req.url).pathname === "/v1/work-sessions/alpha/reasoning-effort"
        ? Response.json({ title: "Conflict", detail: "engine busy" }, { status: 409 })
        : null!;
    await attached();
    const group = screen.getByRole("group", { name: "thinking depth" });
    expect(within(group).getByRole("button", { name: "think" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(within(group).getByRole("button", { name: "ultra" }));
    await waitFor(() => expect(toastStore.get()).toBe("engine busy"));
  });

  it("the raw shell takes typed commands as bytes and reports when it is down", async () => {
    await attached();
    fireEvent.click(screen.getByRole("button", { name: "Show raw terminal" }));
    expect(composer()).toHaveAttribute("placeholder", "shell command in alpha · ↵ runs it");
    act(() => channel("attach", "alpha").message('{"t":"info","attached":2}'));
    expect(screen.getByText("⇄ 2 attached")).toBeInTheDocument();
    type("git status");
    enter();
    expect(Array.from(channel("attach", "alpha").sent.at(-1) as Uint8Array)).toEqual(Array.from(new TextEncoder().encode("git status\r")));
    act(() => channel("attach", "alpha").message(new TextEncoder().encode("On branch ws/alpha").buffer));
    expect(emulators[0]!.written.map((w) => new TextDecoder().decode(w as Uint8Array))).toEqual(["On branch ws/alpha"]);
    act(() => channel("attach", "alpha").message('{"t":"exit","code":0}'));
    expect(screen.getByText("terminal exited")).toBeInTheDocument();
    type("ls");
    enter();
    expect(toastStore.get()).toBe("Terminal is not connected — reconnecting. Try again in a moment.");
    expect(composer()).toHaveValue("ls");
  });

  it("a gone session is reopened, then reconnected from the beacon", async () => {
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/alpha/reopen" ? Response.json(rows[0]) : null!);
    await attached();
    act(() => channel("agent", "alpha").drop(4404));
    const made = sockets.made.length;
    expect(screen.getByRole("button", { name: "session gone" })).toHaveAttribute("title", "session gone — click to reconnect");
    fireEvent.click(screen.getByRole("button", { name: "session gone" }));
    await waitFor(() => expect(sockets.made.length).toBe(made + 1));
    expect(asked.some((r) => new URL(r.url).pathname === "/v1/work-sessions/alpha/reopen")).toBe(true);
  });

  it("pasting many lines makes a chip that expands into the message", async () => {
    await attached();
    const seven = Array.from({ length: 7 }, (_, i) => `line ${i}`).join("\n");
    const six = Array.from({ length: 6 }, () => "x".repeat(100)).join("\n");
    const paste = (text: string) => fireEvent.paste(composer(), { clipboardData: { files: [], getData: () => text } });
    paste(six);
    expect(screen.queryByText("pasted text")).toBeNull();
    paste(seven);
    expect(screen.getByText("+7 lines")).toBeInTheDocument();
    type("see this");
    enter();
    expect(channel("agent", "alpha").json()).toEqual([{ t: "user", text: `see this\n\n${seven}` }]);
    expect(screen.queryByText("+7 lines")).toBeNull();
  });

  it("uploads attachments, skips a name already attached and explains a refusal", async () => {
    let status = 200;
    extra = (req) =>
      new URL(req.url).pathname === "/v1/work-sessions/alpha/files"
        ? status === 200
          ? Response.json({ written: ["uploads/notes.md"] })
          : new Response(null, { status })
        : null!;
    await attached();
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    const file = (name: string) => new File(["# notes"], name, { type: "text/markdown" });
    fireEvent.change(input, { target: { files: [file("notes.md")] } });
    await screen.findByText("notes.md");
    fireEvent.change(input, { target: { files: [file("notes.md")] } });
    status = 413;
    fireEvent.change(input, { target: { files: [file("big.log")] } });
    await waitFor(() => expect(toastStore.get()).toBe("Files too large to upload in one go — try fewer or smaller files."));
    const uploads = asked.filter((r) => new URL(r.url).pathname === "/v1/work-sessions/alpha/files");
    expect(uploads).toHaveLength(2);
    expect(await uploads[0]!.json()).toEqual({ files: [{ name: "notes.md", mime: "text/markdown", data_b64: btoa("# notes") }] });
    type("read it");
    enter();
    expect(channel("agent", "alpha").json()).toEqual([{ t: "user", text: "read it uploads/notes.md" }]);
  });

  it("digits switch tabs only outside text fields", async () => {
    sessionTabs.selectWorkspace("ws1");
    sessionTabs.open({ slug: "alpha" });
    sessionTabs.open({ slug: "beta" });
    show();
    expect(screen.getByRole("tab", { name: /beta/ })).toHaveAttribute("aria-selected", "true");
    fireEvent.keyDown(composer(), { key: "1" });
    expect(screen.getByRole("tab", { name: /beta/ })).toHaveAttribute("aria-selected", "true");
    fireEvent.keyDown(document.body, { key: "1" });
    expect(screen.getByRole("tab", { name: /alpha/ })).toHaveAttribute("aria-selected", "true");
  });

  it("leaving the screen closes every channel; coming back resumes from the cursor", async () => {
    await attached("gamma");
    act(() => channel("agent", "gamma").message(JSON.stringify({ t: "ev", seq: 41, e: { type: "meta", text: "warming up" } })));
    const before = [channel("agent", "gamma"), channel("attach", "gamma")];
    cleanup();
    expect(before.every((s) => s.closedByClient)).toBe(true);
    show();
    await waitFor(() => expect(channel("agent", "gamma")).not.toBe(before[0]));
    expect(channel("agent", "gamma").url).toContain("after_seq=41");
    expect(await screen.findByText(/warming up/)).toBeInTheDocument();
  });
});

describe("dictation", () => {
  class FakeRecognizer {
    static made: FakeRecognizer[] = [];
    continuous = false;
    interimResults = false;
    lang = "";
    onresult: ((e: unknown) => void) | null = null;
    onend: (() => void) | null = null;
    onerror: ((e: { error: string }) => void) | null = null;
    constructor() {
      FakeRecognizer.made.push(this);
    }
    start() {}
    stop() {
      this.onend?.();
    }
    say(words: string, isFinal: boolean) {
      const result = Object.assign([{ transcript: words }], { isFinal });
      this.onresult?.({ resultIndex: 0, results: [result] });
    }
  }
  afterEach(() => {
    FakeRecognizer.made = [];
  });

  it("says so when the browser has no recognizer", async () => {
    await attached();
    fireEvent.click(screen.getByRole("button", { name: "record" }));
    expect(screen.getByText("No speech-to-text in this browser — recording continues without a transcript")).toBeInTheDocument();
    expect(screen.getByRole("group", { name: "recording" })).toHaveTextContent("0:00");
  });

  it("keeps listening across ends, then appends final and interim text to the composer", async () => {
    vi.stubGlobal("webkitSpeechRecognition", FakeRecognizer);
    await attached();
    type("note:");
    fireEvent.click(screen.getByRole("button", { name: "record" }));
    const first = FakeRecognizer.made[0]!;
    expect(first).toMatchObject({ continuous: true, interimResults: true });
    act(() => first.say("run the tests", true));
    act(() => first.onend!());
    expect(FakeRecognizer.made).toHaveLength(2);
    act(() => FakeRecognizer.made[1]!.say("then commit", false));
    act(() => FakeRecognizer.made[1]!.onerror!({ error: "network" }));
    expect(screen.getByText("Speech-to-text error: network (recording continues)")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "stop" }));
    expect(composer()).toHaveValue("note: run the tests then commit");
    expect(FakeRecognizer.made).toHaveLength(2);
  });

  it("a blocked recognizer is not restarted", async () => {
    vi.stubGlobal("webkitSpeechRecognition", FakeRecognizer);
    await attached();
    fireEvent.click(screen.getByRole("button", { name: "record" }));
    act(() => FakeRecognizer.made[0]!.onerror!({ error: "not-allowed" }));
    act(() => FakeRecognizer.made[0]!.onend!());
    expect(FakeRecognizer.made).toHaveLength(1);
    expect(screen.getByText("Speech-to-text blocked — enable Siri > Dictation in macOS settings (recording continues)")).toBeInTheDocument();
  });
});

describe("tabs and the model menu", () => {
  it("marks a busy tab that is not shown as working", async () => {
    sessionTabs.selectWorkspace("ws1");
    sessionTabs.open({ slug: "delta" });
    sessionTabs.open({ slug: "alpha" });
    show();
    await waitFor(() => channel("agent", "delta"));
    act(() => channel("agent", "delta").open());
    act(() => channel("agent", "delta").message(JSON.stringify({ t: "ev", seq: 1, e: { type: "turn_started" } })));
    // Stored events reach the feed a displayed frame's worth at a time.
    expect(await within(screen.getByRole("tab", { name: /delta/ })).findByLabelText("working")).toBeInTheDocument();
    act(() => channel("agent", "delta").message(JSON.stringify({ t: "ev", seq: 2, e: { type: "turn_completed" } })));
    await waitFor(() => expect(within(screen.getByRole("tab", { name: /delta/ })).queryByLabelText("working")).toBeNull());
  });

  it("the model menu goes vendor first, keeps Flow-only models unselectable and closes on Escape", async () => {
    extra = (req) => (new URL(req.url).pathname === "/v1/models" ? Response.json({ models: [{ provider_id: "google", model_id: "gemini", label: "Gemini", connection: "connected" }] }) : null!);
    await attached();
    fireEvent.click(screen.getByRole("button", { name: "Claude Opus" }));
    const menu = screen.getByRole("menu", { name: "model" });
    expect(within(menu).getByText("model · vendor")).toBeInTheDocument();
    fireEvent.click(await within(menu).findByRole("menuitem", { name: /Google/ }));
    const gemini = within(menu).getByRole("menuitemradio", { name: /Gemini/ });
    expect(gemini).toHaveTextContent("runs in Flow, not the shell");
    fireEvent.click(gemini);
    expect(screen.getByRole("menu", { name: "model" })).toBeInTheDocument();
    fireEvent.click(within(menu).getByRole("menuitem", { name: "‹ Google" }));
    fireEvent.click(within(menu).getByRole("menuitem", { name: /Anthropic/ }));
    expect(within(menu).getByRole("menuitemradio", { name: /Claude Opus/ })).toHaveTextContent("current");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("menu", { name: "model" })).toBeNull();
    expect(asked.some((r) => new URL(r.url).pathname === "/v1/work-sessions/alpha/model")).toBe(false);
  });
});

describe("windowed attach", () => {
  afterEach(() => localStorage.clear());

  it("with the switch on, a fresh feed replays only the last window and offers the history before it", async () => {
    localStorage.setItem("halcyr.tailAttach", "on");
    localStorage.setItem("halcyr.tailAttach.window", "4000");
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/beta" ? Response.json({ ...rows[1], status: "active", head_seq: 10_000 }) : null!);
    sessionTabs.selectWorkspace("ws1");
    sessionTabs.open({ slug: "beta", project: "web" });
    show();
    await waitFor(() => channel("agent", "beta"));
    expect(channel("agent", "beta").url).toContain("after_seq=6000");
    act(() => {
      channel("agent", "beta").open();
      channel("agent", "beta").message(JSON.stringify({ t: "replay_start", head_seq: 10_000, after_seq: 6000 }));
      channel("agent", "beta").message(JSON.stringify({ t: "ev", seq: 6001, e: { type: "user", message: { content: [{ type: "text", text: "recent ask" }] } } }));
      channel("agent", "beta").message(JSON.stringify({ t: "replay_done" }));
    });
    expect(await screen.findByText("recent ask")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "· earlier history" })).toBeEnabled();
  });

  // Feeds outlive the screen: this case uses a session no other case opened.
  it("with the device cache on, a fresh feed shows the kept window at once and replays only what came after it", async () => {
    localStorage.setItem("halcyr.tailAttach", "on");
    localStorage.setItem("halcyr.tailCache", "on");
    const said = (seq: number, text: string) => ({ seq, raw: JSON.stringify({ type: "user", message: { content: [{ type: "text", text }] } }) });
    await writeEntry({ key: cacheKey("ws1", "cached-one"), workspace: "ws1", slug: "cached-one", workSessionId: "id-g", purgeStamp: null, fromSeq: 8000, lastSeq: 9002, frames: [said(8001, "kept on this device"), said(9002, "the newest kept ask")], eventTimes: {}, savedAt: 1 });
    extra = (req) => (new URL(req.url).pathname === "/v1/work-sessions/cached-one" ? Response.json({ ...rows[1], work_session_id: "id-g", slug: "cached-one", status: "active", head_seq: 9100 }) : null!);
    sessionTabs.selectWorkspace("ws1");
    sessionTabs.open({ slug: "cached-one", project: "web" });
    show();
    expect(await screen.findByText("the newest kept ask")).toBeInTheDocument();
    await waitFor(() => channel("agent", "cached-one"));
    expect(channel("agent", "cached-one").url).toContain("after_seq=9002");
    // Detaching saves the window again, now reaching the newest event.
    act(() => {
      channel("agent", "cached-one").open();
      channel("agent", "cached-one").message(JSON.stringify({ t: "ev", seq: 9003, e: { type: "user", message: { content: [{ type: "text", text: "asked after the reload" }] } } }));
    });
    fireEvent.click(screen.getByRole("button", { name: "session menu cached-one" }));
    fireEvent.click(screen.getByRole("menuitem", { name: /Detach/ }));
    await waitFor(async () => expect((await readEntry("ws1", "cached-one"))?.lastSeq).toBe(9003));
  });

  it("with the switch off, a fresh feed replays everything", async () => {
    sessionTabs.selectWorkspace("ws1");
    sessionTabs.open({ slug: "beta", project: "web" });
    show();
    await waitFor(() => channel("agent", "beta"));
    expect(channel("agent", "beta").url).not.toContain("after_seq=6000");
    expect(asked.some((r) => new URL(r.url).pathname === "/v1/work-sessions/beta")).toBe(false);
  });
});

describe("the side panel", () => {
  const path = (req: Request) => new URL(req.url).pathname;
  const graph = {
    base: "main",
    branches: [
      { name: "main", current: false, ahead: 0, behind: 0 },
      { name: "ws/alpha", current: true, ahead: 2, behind: 0, subject: "Add login" },
    ],
    children: [{ work_session_id: "id-k", slug: "alpha-bg-1", status: "active", dispatch_task: "lint the tree", alive: true, origin: "dispatch", branch: "ws/alpha-bg-1" }],
  };
  const key = (k: string) => fireEvent.keyDown(window, { key: k, ctrlKey: true });
  const panel = () => screen.queryByRole("complementary", { name: "side panel" });

  it("toggles on its tabs from the keyboard and the agent-tree button, and closes on Escape or a press outside", async () => {
    extra = (req) => (path(req) === "/v1/work-sessions/alpha/graph" ? Response.json(graph) : path(req) === "/v1/work-sessions/alpha/tracker" ? new Response(null, { status: 404 }) : null!);
    await attached();
    key("g");
    expect(within(panel()!).getByRole("heading", { name: /^Agent tree/ })).toBeInTheDocument();
    expect(await within(panel()!).findByText("● ↑2 · Add login")).toBeInTheDocument();
    expect(within(panel()!).getByText("2 branches · 1 dispatched")).toBeInTheDocument();
    // One live dispatched session counts as running work on the background tab.
    expect(within(panel()!).getByRole("tab", { name: "background, 1 running" })).toBeInTheDocument();
    expect(screen.getByTitle("agent tree (⌘G)")).toHaveTextContent("2");
    key("g");
    expect(panel()).toBeNull();

    key("i");
    expect(within(panel()!).getByRole("heading", { name: /^Session/ })).toBeInTheDocument();
    expect(await within(panel()!).findByText("no session tracker yet")).toBeInTheDocument();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(panel()).toBeNull();

    fireEvent.click(screen.getByTitle("agent tree (⌘G)"));
    expect(panel()).not.toBeNull();
    fireEvent.pointerDown(within(panel()!).getByRole("tab", { name: "workspace" }));
    fireEvent.click(within(panel()!).getByRole("tab", { name: "workspace" }));
    expect(panel()).not.toBeNull();
    fireEvent.pointerDown(composer());
    expect(panel()).toBeNull();
  });

  it("the workspace graph opens active sessions and leaves the others inert", async () => {
    sessionTabs.selectWorkspace("ws1");
    show();
    key("g");
    const list = await within(panel()!).findByRole("list", { name: "work sessions" });
    expect(within(list).queryByText("gone-one")).toBeNull();
    expect(within(list).getByRole("button", { name: /beta/ })).toBeDisabled();
    fireEvent.click(within(list).getByRole("button", { name: /alpha/ }));
    expect(await screen.findByRole("tab", { name: /alpha/ })).toBeInTheDocument();
  });

  it("shows the served tracker merged with the streamed plan, newest version winning", async () => {
    const served = {
      work_session_id: "id-a",
      has_tracker: true,
      title: "Login",
      goal: "Add a login page",
      plan: { steps: [{ id: "p1", title: "old plan", status: "completed" }] },
      plan_version: 1,
      scenarios: [],
    };
    extra = (req) => (path(req) === "/v1/work-sessions/alpha/tracker" ? Response.json(served) : null!);
    await attached();
    // Feeds outlive the screen, and earlier cases stored alpha's first events: this one comes after them.
    const frame = { t: "ev", seq: 10_000, e: { type: "session_tracker", section: "plan", version: 2, snapshot: { steps: [{ id: "p1", title: "Write the form", status: "in_progress" }] } } };
    act(() => channel("agent", "alpha").message(JSON.stringify(frame)));
    key("i");
    expect(await within(panel()!).findByText(/Add a login page/)).toBeInTheDocument();
    expect(within(panel()!).getAllByText(/Write the form/).length).toBeGreaterThan(0);
    expect(within(panel()!).queryByText(/old plan/)).toBeNull();
  });

  it("dates a request the timeline does not know from its stored event", async () => {
    const made = new Date(2026, 11, 16, 9, 41).toISOString();
    extra = (req) => {
      const url = new URL(req.url);
      if (url.pathname === "/v1/work-sessions/alpha/tracker") return Response.json({ work_session_id: "id-a", has_tracker: true, goal: "Date me" });
      if (url.pathname === "/v1/work-sessions/alpha/events" && url.searchParams.get("after_seq") === "20000" && url.searchParams.get("limit") === "1")
        return Response.json({ events: [{ seq: 20_001, kind: "event", created_at: made, payload: "{}" }] });
      return null!;
    };
    await attached();
    const turn = { t: "ev", seq: 20_001, e: { type: "user", message: { content: [{ type: "text", text: "when was this asked" }] } } };
    act(() => channel("agent", "alpha").message(JSON.stringify(turn)));
    key("i");
    const requests = await within(panel()!).findByRole("region", { name: "Your requests" });
    expect(await within(requests).findByText("09:41")).toBeInTheDocument();
    expect(within(requests).getByRole("button", { name: "when was this asked" })).toBeInTheDocument();
  });
});
