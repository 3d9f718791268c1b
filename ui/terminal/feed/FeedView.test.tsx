import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initialStatus, onSend, statusOnEvent } from "./feedStatus";
import { atEnd, newCountText, pinnedAfterScroll } from "./feedScroll";
import { FeedView } from "./FeedView";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
const actions = { sendTurn: vi.fn(), openBackground: vi.fn(), decideRoute: vi.fn(() => true), uploadSize: () => undefined };

describe("following the end", () => {
  it.each([
    ["stays pinned on small moves", true, 500, 499, false, true],
    ["unpins on reading back more than 2 px", true, 500, 497, false, false],
    ["pins again near the end", false, 100, 900, true, true],
    ["stays unpinned scrolling down short of the end", false, 100, 300, false, false],
  ])("%s", (_name, pinned, from, to, near, result) => {
    expect(pinnedAfterScroll(pinned, from, to, near)).toBe(result);
  });

  it("is at the end within 40 px and counts new messages up to 99+", () => {
    expect(atEnd({ scrollTop: 560, scrollHeight: 1000, clientHeight: 400 })).toBe(true);
    expect(atEnd({ scrollTop: 559, scrollHeight: 1000, clientHeight: 400 })).toBe(false);
    expect([newCountText(5), newCountText(99), newCountText(100)]).toEqual(["5", "99", "99+"]);
  });
});

describe("FeedView", () => {
  it("says the engine is ready when there is nothing yet", () => {
    render(<FeedView items={[]} status={initialStatus()} live actions={actions} pinSignal={0} />);
    expect(screen.getByText("Halcyr is ready")).toBeInTheDocument();
    expect(screen.getByText("type below — the session worktree is the working directory")).toBeInTheDocument();
  });

  it("shows the busy line with its verb, the turn's time and tokens", () => {
    vi.useFakeTimers({ now: 10_000 });
    let status = statusOnEvent(onSend(initialStatus()), { type: "turn_started" }, { live: true, now: 10_000 });
    status = statusOnEvent(status, { type: "token_progress", output_tokens: 1200 }, { live: true, now: 10_000 });
    render(<FeedView items={[{ kind: "user", id: "u", text: "go" }]} status={status} live actions={actions} pinSignal={0} />);
    expect(screen.getByRole("status")).toHaveTextContent("Doodling… (0s · ↓ ~1.2k tokens)");
    act(() => vi.advanceTimersByTime(3_000));
    expect(screen.getByRole("status")).toHaveTextContent(/… \(3s · ↓ ~1\.2k tokens\)$/);
    expect(screen.queryByText("Halcyr is ready")).toBeNull();
  });
});
