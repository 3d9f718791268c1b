import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, reply } from "./testing/fakeService";
import { chatStore, service } from "./testing/liveStoreMock";
import { updatePrefs } from "../shell/prefs";

vi.mock("./liveChatStore", () => import("./testing/liveStoreMock"));
const { Composer } = await import("./Composer");

class FakeRecognition {
  static last: FakeRecognition | null = null;
  continuous = false;
  interimResults = false;
  lang = "";
  onresult: ((e: { results: Array<Array<{ transcript: string }>> }) => void) | null = null;
  onend: (() => void) | null = null;
  onerror: ((e: { error: string }) => void) | null = null;
  stopped = false;
  constructor() {
    FakeRecognition.last = this;
  }
  start() {}
  stop() {
    this.stopped = true;
    this.onend?.();
  }
}

const box = () => screen.getByRole("textbox", { name: "Message Halcyr" });

beforeEach(() => {
  chatStore.swapWorkspace(null, `ws_${Math.random()}`);
  service.calls.length = 0;
  vi.stubGlobal("webkitSpeechRecognition", FakeRecognition);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("dictation", () => {
  it("commits the take after the draft with one space when stopped", () => {
    render(<Composer onSend={vi.fn()} />);
    fireEvent.change(box(), { target: { value: "Say  " } });
    fireEvent.click(screen.getByRole("button", { name: "voice" }));
    const r = FakeRecognition.last!;
    expect(r).toMatchObject({ continuous: true, interimResults: true, lang: "ru-RU" });
    act(() => r.onresult?.({ results: [[{ transcript: "hel" }], [{ transcript: "lo" }]] }));
    expect(screen.getByText("Listening — the stop button commits the take into the draft")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "finish dictation" }));
    expect(box()).toHaveValue("Say hello");
  });

  it("drops the take when the message is sent while recording, and shows errors while recording", () => {
    const onSend = vi.fn();
    updatePrefs({ dictationLang: "en-US" });
    render(<Composer onSend={onSend} />);
    fireEvent.click(screen.getByRole("button", { name: "voice" }));
    const r = FakeRecognition.last!;
    expect(r.lang).toBe("en-US");
    act(() => r.onerror?.({ error: "not-allowed" }));
    expect(screen.getByText("speech-to-text blocked — enable Siri > Dictation in macOS settings")).toBeInTheDocument();
    act(() => r.onresult?.({ results: [[{ transcript: "dropped words" }]] }));
    fireEvent.change(box(), { target: { value: "typed" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(onSend).toHaveBeenCalledWith("typed", { think: false, attachments: undefined });
    expect(r.stopped).toBe(true);
    expect(box()).toHaveValue("");
    updatePrefs({ dictationLang: "ru-RU" });
  });
});

describe("drafts and sending", () => {
  it("keeps a draft per chat, and keeps the draft when the new chat gets its id", async () => {
    service.on("GET /v1/chat/sessions", () => reply({ sessions: [{ id: "a", title: "A", ts: 1, messages: [] }, { id: "b", title: "B", ts: 2, messages: [] }] }));
    await chatStore.hydrate();
    render(<Composer onSend={chatStore.send} />);
    act(() => chatStore.select("a"));
    fireEvent.change(box(), { target: { value: "draft for a" } });
    act(() => chatStore.select("b"));
    expect(box()).toHaveValue("");
    act(() => chatStore.select("a"));
    expect(box()).toHaveValue("draft for a");

    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    act(() => chatStore.newChat());
    fireEvent.change(box(), { target: { value: "first" } });
    fireEvent.keyDown(box(), { key: "Enter" });
    fireEvent.change(box(), { target: { value: "typing the next one" } });
    await act(async () => answer.resolve(reply({ session: { id: "n1", title: "first", ts: 3, messages: [{ who: "user", text: "first" }] } })));
    expect(chatStore.get().curId).toBe("n1");
    expect(box()).toHaveValue("typing the next one");
  });

  it("sends think for the switch, for the word in capitals, and resets the switch after one turn", () => {
    const onSend = vi.fn();
    render(<Composer onSend={onSend} />);
    fireEvent.change(box(), { target: { value: "plain" } });
    fireEvent.click(screen.getByRole("button", { name: "Ultrathink" }));
    expect(screen.getByRole("button", { name: "Ultrathink" })).toHaveAttribute("title", "Ultrathink ON — max reasoning for the next turn");
    fireEvent.keyDown(box(), { key: "Enter" });
    fireEvent.change(box(), { target: { value: "go ULTRATHINK" } });
    fireEvent.keyDown(box(), { key: "Enter" });
    fireEvent.change(box(), { target: { value: "line" } });
    fireEvent.keyDown(box(), { key: "Enter", shiftKey: true });
    expect(onSend.mock.calls.map(([text, o]) => [text, o.think])).toEqual([
      ["plain", true],
      ["go ULTRATHINK", true],
    ]);
    expect(screen.getByRole("button", { name: "Ultrathink" })).toHaveAttribute("aria-pressed", "false");
  });

  it("attaches a chosen file once, lists refused ones, and sends the files", async () => {
    const onSend = vi.fn();
    const { container } = render(<Composer onSend={onSend} />);
    fireEvent.change(box(), { target: { value: "" } });
    const input = container.querySelector("input[type=file]") as HTMLInputElement;
    const notes = new File(["# hi"], "notes.md", { type: "" });
    const bin = new File(["x"], "data.bin", { type: "" });
    await act(async () => fireEvent.change(input, { target: { files: [notes, bin] } }));
    await act(async () => fireEvent.change(input, { target: { files: [notes] } }));
    expect(screen.getAllByText("notes.md")).toHaveLength(1);
    expect(screen.queryByText("data.bin — unsupported type (images, PDF, Word or text)")).toBeNull();
    await act(async () => fireEvent.change(input, { target: { files: [bin] } }));
    expect(screen.getByText("data.bin — unsupported type (images, PDF, Word or text)")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(onSend).toHaveBeenCalledWith("", { think: false, attachments: [{ name: "notes.md", mime: "text/plain", data_b64: btoa("# hi"), size: 4 }] });
  });

  // Small files that report the size given (reading megabytes would only slow the test down).
  const texts = (prefix: string, n: number, size = 1) =>
    Array.from({ length: n }, (_, i) => Object.defineProperty(new File(["x"], `${prefix}${i + 1}.txt`, { type: "text/plain" }), "size", { value: size }));
  const nine = 9 * 1048576;
  const twice = texts("same", 1)[0]!;

  // Two picks in quick succession: the second comes while the first is still being read.
  it.each<[string, File[], File[], number, string | null]>([
    ["the 20-file limit", texts("a", 15), texts("b", 10), 20, "b6.txt — over 20 files per message"],
    ["the duplicate check", [twice], [twice], 1, null],
    ["the 25 MB total", texts("big", 2, nine), texts("more", 1, nine), 2, "more1.txt — would pass 25 MB in one message"],
  ])("a second pick while the first is read still counts against %s", async (_what, first, second, held, notice) => {
    const onSend = vi.fn();
    const { container } = render(<Composer onSend={onSend} />);
    const input = container.querySelector("input[type=file]") as HTMLInputElement;
    await act(async () => {
      fireEvent.change(input, { target: { files: first } });
      fireEvent.change(input, { target: { files: second } });
    });
    await vi.waitFor(() => expect(screen.getAllByRole("button", { name: /^remove / })).toHaveLength(held));
    if (notice) expect(screen.getByRole("alert")).toHaveTextContent(notice);
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(onSend.mock.calls[0]![1].attachments).toHaveLength(held);
  });
});
