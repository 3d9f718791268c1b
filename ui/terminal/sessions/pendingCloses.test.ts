import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CLOSE_GRACE_MS, createPendingCloses, type PendingClose } from "./pendingCloses";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup(fail = false) {
  const sent: Array<[PendingClose, boolean]> = [];
  const heard: Array<[string, unknown]> = [];
  const closes = createPendingCloses(
    async (close, { keepAlive }) => {
      sent.push([close, keepAlive]);
      if (fail) throw new Error("refused");
    },
    (close, error) => heard.push([close.slug, error]),
  );
  return { closes, sent, heard };
}

describe("pending closes", () => {
  it("sends a close after the grace period, in the workspace it was asked in", async () => {
    const { closes, sent, heard } = setup();
    closes.schedule({ slug: "a", workspaceId: "ws1" });
    expect(closes.pending.get().map((c) => c.slug)).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(CLOSE_GRACE_MS - 1);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([[{ slug: "a", workspaceId: "ws1" }, false]]);
    expect(heard).toEqual([["a", null]]);
    expect(closes.pending.get()).toEqual([]);
  });

  it("restarts the grace period when asked again, and undo sends nothing", async () => {
    const { closes, sent } = setup();
    closes.schedule({ slug: "a", workspaceId: "ws1" });
    await vi.advanceTimersByTimeAsync(4000);
    closes.schedule({ slug: "a", workspaceId: "ws1" });
    await vi.advanceTimersByTimeAsync(4000);
    expect(sent).toEqual([]);
    expect(closes.pending.get()).toHaveLength(1);
    closes.undo("a");
    await vi.advanceTimersByTimeAsync(CLOSE_GRACE_MS * 2);
    expect(sent).toEqual([]);
    expect(closes.pending.get()).toEqual([]);
  });

  it("reports a failed close to the screen", async () => {
    const { closes, heard } = setup(true);
    closes.schedule({ slug: "a", workspaceId: null });
    await vi.advanceTimersByTimeAsync(CLOSE_GRACE_MS);
    expect(heard).toEqual([["a", new Error("refused")]]);
  });

  it("flushes every pending close at once, kept alive, and none of them again later", async () => {
    const { closes, sent } = setup(true);
    closes.schedule({ slug: "a", workspaceId: "ws1" });
    closes.schedule({ slug: "b", workspaceId: "ws2" });
    closes.flush({ keepAlive: true });
    expect(sent).toEqual([
      [{ slug: "a", workspaceId: "ws1" }, true],
      [{ slug: "b", workspaceId: "ws2" }, true],
    ]);
    await vi.advanceTimersByTimeAsync(CLOSE_GRACE_MS * 2);
    expect(sent).toHaveLength(2);
    expect(closes.pending.get()).toEqual([]);
  });
});
