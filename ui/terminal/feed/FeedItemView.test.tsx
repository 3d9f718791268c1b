import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FeedItem, ToolItem } from "./feedItems";
import { FeedItemView, type FeedActions } from "./FeedItemView";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function actions(over: Partial<FeedActions> = {}): FeedActions {
  return { sendTurn: vi.fn(), openBackground: vi.fn(), decideRoute: vi.fn(() => true), uploadSize: () => undefined, ...over };
}
const tool = (over: Partial<ToolItem>): ToolItem => ({ kind: "tool", id: "t:1", toolId: "1", name: "Read", input: {}, result: "", error: false, done: true, children: [], ...over });
const show = (item: FeedItem, a = actions(), live = true) => render(<FeedItemView item={item} live={live} depth={0} actions={a} reducedMotion={false} />);

describe("tool calls", () => {
  it("a failed shell command offers a fix that sends the error", () => {
    const a = actions();
    show(tool({ name: "Bash", input: { command: "make" }, result: "no rule\nline 2", error: true, origin: "runtime" }), a);
    expect(screen.getByText(/^\$/).parentElement).toHaveTextContent("$ make runtime");
    expect(screen.getByText(/Error: no rule/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "· let halcyr fix it ▸" }));
    expect(a.sendTurn).toHaveBeenCalledWith("Fix this error:\nno rule\nline 2");
  });

  it("folds long shell output behind its toggle", () => {
    show(tool({ name: "Bash", input: { command: "seq 9" }, result: "1\n2\n3\n4\n5\n6\n7\n8\n9" }));
    const toggle = screen.getByRole("button", { name: "⋯ +4 lines · click to expand" });
    fireEvent.click(toggle);
    expect(toggle).toHaveTextContent("▴ collapse");
  });

  it("shows an agent call with its work on demand and its running mark", () => {
    const a = actions();
    show(tool({ name: "Task", input: { subagent_type: "qa", description: "check it" }, done: false, children: [{ kind: "note", id: "n", text: "inside" }] }), a);
    expect(screen.getByText(/└ @qa — check it/)).toBeInTheDocument();
    expect(screen.getByText("running")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "· ⌘B to watch progress" }));
    expect(a.openBackground).toHaveBeenCalled();
    expect(screen.queryByText("◆ inside")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "▸ show its work" }));
    expect(screen.getByText("◆ inside")).toBeInTheDocument();
  });

  it("draws todos as a plan, an edit as a diff with a fold after 24 rows", () => {
    show(tool({ name: "TodoWrite", input: { todos: [{ status: "in_progress", content: "Fix", activeForm: "Fixing" }] } }));
    expect(screen.getByText("plan")).toBeInTheDocument();
    expect(screen.getByText("› Fixing")).toBeInTheDocument();
    cleanup();
    const many = Array.from({ length: 30 }, (_, i) => `l${i}`).join("\n");
    show(tool({ name: "Write", input: { file_path: "/w/a.ts", content: many } }));
    expect(screen.getByText("+30")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "… +6 rows (click to expand)" }));
    expect(screen.getByText(/l29/)).toBeInTheDocument();
  });
});

describe("errors, routes and uploads", () => {
  it("an engine error shows its tag, source, time and hint", () => {
    show({ kind: "error", id: "e", text: "boom", source: "engine", at: "2026-12-15T10:00:00Z", hint: "retry later" });
    expect(screen.getByRole("group", { name: "Error from engine" })).toHaveTextContent("ERROR engine 2026-12-15 10:00:00 UTC");
    expect(screen.getByText("retry later", { exact: false })).toBeInTheDocument();
  });

  it("a route decision is recorded only once its frame was sent", () => {
    const route: FeedItem = { kind: "route", id: "r:1", routeId: "1", steps: [{ id: "a", label: "Plan", agent: "qa" }], status: "proposed", stepStatus: {}, estCostUsd: 0.5 };
    const a = actions({ decideRoute: vi.fn().mockReturnValueOnce(false).mockReturnValue(true) });
    show(route, a);
    expect(screen.getByRole("button", { name: "→ run in background" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "discard" }));
    expect(screen.getByRole("alert")).toHaveTextContent("reconnecting");
    fireEvent.click(screen.getByRole("button", { name: "discard" }));
    expect(screen.getByText("discarding…")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "discard" })).toBeNull();
  });

  it("reveals attached files one by one on a live feed, all at once for history", () => {
    vi.useFakeTimers();
    const item: FeedItem = { kind: "user", id: "u:1:0", text: "read uploads/a.png uploads/b.pdf", seq: 1 };
    show(item);
    expect(screen.getByRole("status")).toHaveTextContent("reading 2 files…");
    act(() => vi.advanceTimersByTime(440));
    expect(screen.getByRole("button", { name: "▾ 2 files in context" })).toBeInTheDocument();
    expect(screen.getByText(/a\.png/).parentElement).toHaveTextContent("scanned");
    cleanup();
    show({ ...item, id: "u:2:0" }, actions({ uploadSize: () => 2048 }), false);
    expect(screen.getByRole("button", { name: "▾ 2 files in context" })).toBeInTheDocument();
    expect(screen.getByText(/b\.pdf/).parentElement).toHaveTextContent("2.0 KB · parsed");
  });
});
