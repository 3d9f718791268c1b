import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyJobFrame, STALE_MS, sweepStale, type Job } from "../backgroundJobs";
import type { WorkSession } from "../../wire/records";
import { BackgroundTab } from "./BackgroundTab";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const task = (subtype: string, task_id: string, extra: object = {}) => ({ type: "system", subtype, task_id, ...extra });
function fold(frames: unknown[], now: number): Job[] {
  return frames.reduce<Job[]>((jobs, e, i) => applyJobFrame(jobs, e, i + 1, now), []);
}
const nested = (role: "assistant" | "user", content: object[]) => ({ type: role, parent_tool_use_id: "tu1", message: { role, content } });
const started = task("task_started", "t1", { tool_use_id: "tu1", description: "Review the diff", subagent_type: "code-reviewer" });

const card = (name: string) => screen.getByRole("article", { name });
const noop = () => {};

describe("BackgroundTab", () => {
  it("says so when there is no background work", () => {
    render(<BackgroundTab jobs={[]} dispatched={[]} onOpen={noop} />);
    expect(screen.getByText("no background work yet")).toBeInTheDocument();
  });

  it("heads the jobs and the dispatched sessions with their counts", () => {
    const jobs = fold([started, task("task_started", "t2", { description: "Audit" }), task("task_notification", "t2", {})], 0);
    const dispatched: WorkSession[] = [{ slug: "child", alive: true }, { slug: "old", status: "dormant" }];
    render(<BackgroundTab jobs={jobs} dispatched={dispatched} onOpen={noop} />);
    expect(screen.getByText("Background · 2 running")).toBeInTheDocument();
    expect(screen.getByText("subagents · 2")).toBeInTheDocument();
    expect(screen.getByText("dispatched · 2")).toBeInTheDocument();
  });
});

describe("JobCard", () => {
  it("toggles its console from the header by click, Enter and Space, showing the last 9 lines", async () => {
    const frames = [
      started,
      ...Array.from({ length: 6 }, (_, i) => nested("assistant", [{ type: "text", text: `step ${i}` }])),
      nested("assistant", [{ type: "tool_use", id: "b1", name: "Bash", input: { command: "git log --oneline" } }]),
      nested("user", [{ type: "tool_result", tool_use_id: "b1", content: "abc first", is_error: false }]),
      nested("user", [{ type: "tool_result", tool_use_id: "b2", content: "\nfatal: bad ref", is_error: true }]),
    ];
    render(<BackgroundTab jobs={fold(frames, Date.now())} dispatched={[]} onOpen={noop} />);
    const head = screen.getByRole("button", { name: /Review the diff/ });
    expect(head).toHaveAttribute("title", "show console");
    expect(screen.queryByRole("log")).toBeNull();

    await userEvent.click(head);
    expect(head).toHaveAttribute("title", "hide console");
    expect(head).toHaveAttribute("aria-expanded", "true");
    const log = screen.getByRole("log");
    const lines = within(log).getAllByText((_, el) => el?.classList.contains("bg-console__line") ?? false);
    expect(lines.map((l) => l.textContent)).toEqual(["step 0", "step 1", "step 2", "step 3", "step 4", "step 5", "$ Bash git log --oneline", "✓ ok", "✕ fatal: bad ref"].slice(-9));
    expect(lines[6]!.querySelector("b")).toHaveTextContent("$");
    expect(lines[7]).toHaveClass("bg-console__line--success");
    expect(lines[8]).toHaveClass("bg-console__line--failure");
    expect(log).toHaveTextContent(/❯\s*$/);

    head.focus();
    await userEvent.keyboard("{Enter}");
    expect(screen.queryByRole("log")).toBeNull();
    await userEvent.keyboard(" ");
    expect(screen.getByRole("log")).toBeInTheDocument();
  });

  it("keeps the last 9 of a long console", async () => {
    const frames = [started, ...Array.from({ length: 12 }, (_, i) => nested("assistant", [{ type: "text", text: `line ${i}` }]))];
    render(<BackgroundTab jobs={fold(frames, Date.now())} dispatched={[]} onOpen={noop} />);
    await userEvent.click(screen.getByRole("button", { name: /Review the diff/ }));
    const log = screen.getByRole("log");
    expect(log).not.toHaveTextContent("line 2");
    expect(log).toHaveTextContent("line 3");
    expect(log).toHaveTextContent("line 11");
  });

  it("spins and counts its time every second while running, with an indeterminate bar", () => {
    vi.useFakeTimers({ now: 100_000 });
    const jobs = fold([started, task("task_progress", "t1", { last_tool_name: "Read", summary: "Reading files", usage: { duration_ms: 2000, total_tokens: 1500 } })], 100_000);
    render(<BackgroundTab jobs={jobs} dispatched={[]} onOpen={noop} />);
    const c = card("Review the diff");
    expect(within(c).getByRole("img", { name: "running" })).toHaveClass("bg-spinner");
    expect(c).toHaveTextContent("CR code-reviewer · Read · 2s · ↓ 1.5k");
    expect(within(c).getByText("Reading files")).toHaveClass("bg-shimmer");
    const bar = within(c).getByRole("progressbar");
    expect(bar).not.toHaveAttribute("aria-valuenow");
    act(() => vi.advanceTimersByTime(3000));
    expect(c).toHaveTextContent("code-reviewer · Read · 5s · ↓ 1.5k");
  });

  it("a job silent for 4 minutes shows no signal; after 8 it is interrupted", () => {
    const jobs = fold([started], 0);
    vi.useFakeTimers({ now: STALE_MS });
    const { rerender } = render(<BackgroundTab jobs={sweepStale(jobs, STALE_MS)} dispatched={[]} onOpen={noop} />);
    const c = card("Review the diff");
    expect(c).toHaveAttribute("data-status", "stalled");
    expect(within(c).getByRole("img", { name: "stalled" })).toHaveTextContent("◌");
    expect(c).toHaveTextContent("CR code-reviewer · no signal 4m 0s");
    act(() => vi.advanceTimersByTime(1000));
    expect(c).toHaveTextContent("no signal 4m 1s");
    expect(screen.getByText("Background · 0 running")).toBeInTheDocument();

    rerender(<BackgroundTab jobs={sweepStale(jobs, 2 * STALE_MS)} dispatched={[]} onOpen={noop} />);
    expect(within(c).getByRole("img", { name: "interrupted" })).toHaveTextContent("⊗");
    expect(c).toHaveTextContent("interrupted — no signal");
    expect(within(c).getByRole("progressbar", { name: "finished" })).toHaveAttribute("aria-valuenow", "100");
  });

  it.each([
    ["done", task("task_notification", "t1", { status: "completed", summary: "All good" }), "✓"],
    ["failed", { type: "user", message: { content: [{ type: "tool_result", tool_use_id: "tu1", is_error: true }] } }, "✕"],
    ["killed", task("task_updated", "t1", { patch: { status: "killed" } }), "⊘"],
    ["interrupted", task("task_updated", "t1", { patch: { status: "interrupted", cause: "close" } }), "⊗"],
  ])("a %s job shows its glyph and a full bar", (status, frame, glyph) => {
    render(<BackgroundTab jobs={fold([started, frame], 0)} dispatched={[]} onOpen={noop} />);
    const c = card("Review the diff");
    expect(within(c).getByRole("img", { name: status })).toHaveTextContent(glyph);
    expect(within(c).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "100");
    expect(within(c).queryByRole("img", { name: "running" })).toBeNull();
  });

  it("shows workflow progress held at 95% until the job finishes", () => {
    const workflow_progress = Array.from({ length: 20 }, (_, i) => ({ agentId: `a${i}`, label: `agent ${i}`, state: "completed" }));
    const jobs = fold([task("task_started", "w", { description: "Ship it", workflow_name: "release-train" }), task("task_progress", "w", { workflow_progress })], 0);
    render(<BackgroundTab jobs={jobs} dispatched={[]} onOpen={noop} />);
    const c = card("Ship it");
    expect(c).toHaveTextContent("RT release-train · agent 19");
    expect(c).toHaveTextContent("agents 20/20");
    expect(c).toHaveTextContent("95%");
    expect(within(c).getByRole("progressbar", { name: "agents 20/20" })).toHaveAttribute("aria-valuenow", "95");
  });

  it("an engine restart reads as a terminal restart on earlier jobs only", () => {
    const jobs = fold([started, { type: "system", subtype: "init" }, task("task_started", "t2", { description: "Later", subagent_type: "explorer" })], 0);
    render(<BackgroundTab jobs={jobs} dispatched={[]} onOpen={noop} />);
    expect(card("Review the diff")).toHaveTextContent("interrupted — terminal restarted");
    expect(card("Later")).not.toHaveTextContent("interrupted");
  });
});

describe("DispatchedCard", () => {
  const live: WorkSession = { slug: "fix-login", dispatch_task: "Fix the login form", repo: "acme/web-app", origin: "dispatch", alive: true };
  const idle: WorkSession = { slug: "tidy-up", status: "dormant", alive: false, origin: "agent" };

  it("opens its session by click, Enter and Space", async () => {
    const onOpen = vi.fn();
    render(<BackgroundTab jobs={[]} dispatched={[live]} onOpen={onOpen} />);
    const button = screen.getByTitle("open this session");
    expect(button).toHaveTextContent("↗Fix the login formopen ›");
    expect(button).toHaveTextContent("WA fix-login · live");
    expect(button).toHaveTextContent("dispatch · web-app");
    expect(button).not.toHaveClass("bg-dispatch--dim");
    await userEvent.click(button);
    button.focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.keyboard(" ");
    expect(onOpen.mock.calls).toEqual([["fix-login"], ["fix-login"], ["fix-login"]]);
  });

  it("is dimmed with its status when not live, and inert without a slug", () => {
    const onOpen = vi.fn();
    render(<BackgroundTab jobs={[]} dispatched={[idle, { status: "active" }]} onOpen={onOpen} />);
    const [first, second] = screen.getAllByTitle("open this session");
    expect(first).toHaveClass("bg-dispatch--dim");
    expect(first).toHaveTextContent("TU tidy-up · dormant");
    expect(first).toHaveTextContent("agent");
    expect(second).toBeDisabled();
    fireEvent.click(second!);
    expect(onOpen).not.toHaveBeenCalled();
  });
});
