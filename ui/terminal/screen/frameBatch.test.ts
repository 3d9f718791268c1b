import { describe, expect, it } from "vitest";
import type { StoredFrame } from "./feedStore";
import { createFrameBatch } from "./frameBatch";

/** A batch whose timer is run by hand. */
function manual() {
  const applied: number[][] = [];
  let due: (() => void) | null = null;
  let cancelled = 0;
  const batch = createFrameBatch(
    (frames) => applied.push(frames.map((f) => f.seq)),
    (fn) => {
      due = fn;
      return () => {
        cancelled++;
        due = null;
      };
    },
  );
  const frame = (seq: number): StoredFrame => ({ seq, event: { type: "result" } });
  return { batch, applied, frame, tick: () => due?.(), pending: () => due !== null, cancelled: () => cancelled };
}

describe("the frame batch", () => {
  it("hands the events of one wait over together, in order, and waits again only for new ones", () => {
    const m = manual();
    [1, 2, 3].forEach((s) => m.batch.push(m.frame(s)));
    expect(m.applied).toEqual([]);
    m.tick();
    expect(m.applied).toEqual([[1, 2, 3]]);
    expect(m.pending()).toBe(false);
    m.batch.push(m.frame(4));
    m.tick();
    expect(m.applied).toEqual([[1, 2, 3], [4]]);
  });

  it("a flush hands over at once and cancels the wait; an empty flush applies nothing", () => {
    const m = manual();
    m.batch.flush();
    expect(m.applied).toEqual([]);
    m.batch.push(m.frame(7));
    m.batch.flush();
    expect(m.applied).toEqual([[7]]);
    expect(m.pending()).toBe(false);
    expect(m.cancelled()).toBe(1);
  });

  it("a drop forgets what was gathered", () => {
    const m = manual();
    m.batch.push(m.frame(1));
    m.batch.drop();
    m.batch.flush();
    expect(m.applied).toEqual([]);
    expect(m.pending()).toBe(false);
  });
});
