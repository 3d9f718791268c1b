import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialStreamState, reconnectDelay, startFollower, type StreamHandlers, type StreamState } from "./follower";
import { ev } from "./testing/events";
import type { RunEvent } from "./events";

/** A fake stream opener that records each connection's resume point and handlers. */
function fakeStreams() {
  const connections: Array<{ after: number | undefined; h: StreamHandlers; cancelled: boolean }> = [];
  const open = (after: number | undefined, h: StreamHandlers) => {
    const c = { after, h, cancelled: false };
    connections.push(c);
    return () => {
      c.cancelled = true;
    };
  };
  return { connections, open, last: () => connections[connections.length - 1]! };
}

function follow() {
  const streams = fakeStreams();
  const states: StreamState[] = [];
  const received: RunEvent[] = [];
  const stop = startFollower(initialStreamState, streams.open, (s) => states.push(s), (e) => received.push(e));
  const state = () => states[states.length - 1] ?? initialStreamState;
  return { ...streams, states, received, stop, state };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("reconnect schedule", () => {
  it("waits 1, 2, 4, 8, 15 and 15 seconds", () => {
    expect([1, 2, 3, 4, 5, 6].map(reconnectDelay)).toEqual([1000, 2000, 4000, 8000, 15000, 15000]);
  });

  it("reconnects six times on the schedule, then stops in error with the last failure", () => {
    const f = follow();
    const waits = [1000, 2000, 4000, 8000, 15000, 15000];
    for (const [i, wait] of waits.entries()) {
      f.last().h.onError(new Error(`fail ${i}`));
      expect(f.state().conn).toBe("reconnecting");
      vi.advanceTimersByTime(wait - 1);
      expect(f.connections).toHaveLength(i + 1);
      vi.advanceTimersByTime(1);
      expect(f.connections).toHaveLength(i + 2);
    }
    f.last().h.onError(new Error("seventh"));
    expect(f.state()).toMatchObject({ conn: "error", lastError: "seventh" });
    vi.advanceTimersByTime(60_000);
    expect(f.connections).toHaveLength(7);
  });

  it("resets the count after a successful open and uses a fixed text for a failure without message", () => {
    const f = follow();
    for (let i = 0; i < 5; i++) {
      f.last().h.onError(new Error("x"));
      vi.runOnlyPendingTimers();
    }
    f.last().h.onOpen();
    expect(f.state()).toMatchObject({ conn: "open", lastError: null });
    f.last().h.onError("no message");
    expect(f.state().conn).toBe("reconnecting");
    vi.advanceTimersByTime(1000);
    for (let i = 0; i < 6; i++) {
      f.last().h.onError({});
      vi.runOnlyPendingTimers();
    }
    expect(f.state()).toMatchObject({ conn: "error", lastError: "Event stream failed" });
  });
});

describe("resume and de-duplication", () => {
  it("resumes after the last accepted id and folds a repeat only once, reporting it still", () => {
    const f = follow();
    expect(f.connections[0]!.after).toBeUndefined();
    f.last().h.onOpen();
    f.last().h.onEvent(ev("step.output", { step_id: "s", delta: "a" }, 5));
    f.last().h.onEvent(ev("step.output", { step_id: "s", delta: "b" }, 6));
    f.last().h.onError(new TypeError("network"));
    vi.advanceTimersByTime(1000);
    expect(f.last().after).toBe(6);
    const before = f.state().transcript;
    f.last().h.onEvent(ev("step.output", { step_id: "s", delta: "b" }, 6));
    f.last().h.onEvent(ev("step.completed", { step_id: "s" }, 4));
    expect(f.state().transcript).toBe(before);
    expect(f.received.map((e) => e.id)).toEqual([5, 6, 6, 4]);
    f.last().h.onEvent(ev("step.output", { step_id: "s", delta: "c" }, 7));
    expect(f.state()).toMatchObject({ lastEventId: 7 });
    expect(f.state().transcript.items).toMatchObject([{ text: "abc" }]);
  });

  it("does not reconnect when the service ends the stream", () => {
    const f = follow();
    f.last().h.onOpen();
    f.last().h.onClose();
    expect(f.state().conn).toBe("closed");
    vi.advanceTimersByTime(60_000);
    expect(f.connections).toHaveLength(1);
  });

  it("after teardown clears the pending retry, cancels the stream and ignores late callbacks", () => {
    const f = follow();
    const first = f.last();
    first.h.onError(new Error("x"));
    f.stop();
    expect(f.state().conn).toBe("closed");
    vi.advanceTimersByTime(60_000);
    expect(f.connections).toHaveLength(1);
    expect(first.cancelled).toBe(true);
    const count = f.states.length;
    first.h.onEvent(ev("run.cancelled", {}, 1));
    first.h.onOpen();
    expect(f.states).toHaveLength(count);
    expect(f.received).toHaveLength(0);
  });
});
