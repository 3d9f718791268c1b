import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { initialStatus } from "../feed/feedStatus";
import { FeedView } from "../feed/FeedView";
import { applyControl, applyStoredBatch, createFeedStore } from "../screen/feedStore";
import { beginRestore, restoredText, restoreOnEvent, restorePercent, restoringText, revealIn } from "./restore";

vi.mock("../../content", async (real) => ({ ...(await real<object>()), preloadRichText: () => Promise.resolve() }));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the restore phase's rules", () => {
  it.each([
    ["halfway through a known range", beginRestore(100, 300, 0), [200], "restoring session 50% · 1 events", 50],
    ["held at 99 on the last event", beginRestore(0, 10, 0), [10], "restoring session 99% · 1 events", 99],
    ["without a range", beginRestore(0, undefined, 0), [1, 2], "restoring session · 2 events", null],
    ["a head not beyond the start is no range", beginRestore(40, 40, 0), [], "restoring session", null],
  ])("%s", (_name, start, seqs, text, pct) => {
    const r = seqs.reduce((acc, seq) => restoreOnEvent(acc, seq, 0), start);
    expect(restoringText(r)).toBe(text);
    expect(restorePercent(r)).toBe(pct);
  });

  it("counts with grouped thousands and shows at the end, after a pause without a range, or six seconds on", () => {
    let r = beginRestore(0, 5000, 0);
    for (let seq = 1; seq <= 1234; seq++) r = restoreOnEvent(r, seq, 1000);
    expect(restoredText(r)).toBe("✓ restored · 1,234 events · tail in focus");
    expect(restoredText(beginRestore(0, 10, 0))).toBeNull();
    expect(revealIn(r, 1000)).toBe(6000);
    expect(revealIn(r, 7500)).toBe(0);
    expect(revealIn({ ...r, done: true }, 1000)).toBe(0);
    const unranged = restoreOnEvent(beginRestore(0, null, 0), 1, 1000);
    expect(revealIn(unranged, 1100)).toBe(220);
    expect(revealIn(beginRestore(0, null, 0), 0)).toBe(6000);
  });
});

describe("a feed restoring its history", () => {
  const user = (text: string) => ({ type: "user", message: { content: [{ type: "text", text }] } });

  it("begins only for a feed without stored events and ends with the replay", () => {
    let feed = createFeedStore().get("k");
    feed = applyControl(feed, { t: "replay_start", after_seq: 0, head_seq: 4 }, 0);
    feed = applyStoredBatch(feed, [{ seq: 2, event: user("first") }], 5);
    expect(feed.restore).toMatchObject({ head: 4, count: 1, lastSeq: 2, lastAt: 5, done: false });
    feed = applyControl(feed, { t: "replay_done" }, 6);
    expect(feed.restore?.done).toBe(true);
    // A reconnect resumes after the cursor: no second restore.
    feed = applyControl(feed, { t: "replay_start", after_seq: 2, head_seq: 9 }, 7);
    expect(feed.restore).toBeNull();
  });

  it("waits under one line, then shows the feed with the restored note until the next turn", async () => {
    vi.useFakeTimers({ now: 0 });
    let feed = applyControl(createFeedStore().get("k"), { t: "replay_start", after_seq: 0, head_seq: 4 }, 0);
    feed = applyStoredBatch(feed, [{ seq: 1, event: user("look at the readme") }], 0);
    feed = applyStoredBatch(feed, [{ seq: 2, event: user("now the tests") }], 0);
    const view = (f: typeof feed, pin = 0) => <FeedView items={f.items} status={initialStatus()} live={f.live} actions={actions} pinSignal={pin} restore={f.restore} />;
    const { rerender } = render(view(feed));
    expect(screen.getByRole("progressbar", { name: "restoring session" })).toHaveTextContent("restoring session 50% · 2 events");
    expect(screen.queryByText("look at the readme")).toBeNull();
    feed = applyControl(feed, { t: "replay_done" }, 10);
    rerender(view(feed));
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText("look at the readme")).toBeInTheDocument();
    expect(screen.getByText("✓ restored · 2 events · tail in focus")).toBeInTheDocument();
    rerender(view(feed, 1));
    expect(screen.queryByText(/restored ·/)).toBeNull();
  });

  it("shows anyway six seconds after the last event when the replay's end never comes", async () => {
    vi.useFakeTimers({ now: 0 });
    let feed = applyControl(createFeedStore().get("k"), { t: "replay_start", after_seq: 0, head_seq: 40 }, 0);
    feed = applyStoredBatch(feed, [{ seq: 1, event: user("stuck replay") }], 0);
    render(<FeedView items={feed.items} status={initialStatus()} live={feed.live} actions={actions} pinSignal={0} restore={feed.restore} />);
    await act(async () => vi.advanceTimersByTimeAsync(5900));
    expect(screen.queryByText("stuck replay")).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByText("stuck replay")).toBeInTheDocument();
  });
});

const actions = { sendTurn: vi.fn(), openBackground: vi.fn(), decideRoute: vi.fn(() => true), uploadSize: () => undefined };
