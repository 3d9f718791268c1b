import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useStepwise } from "./useStepwise";

const frame = () =>
  act(() => {
    vi.advanceTimersByTime(16);
  });

describe("drawing in steps", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("counts one part more each frame up to the total, then stops", () => {
    const { result } = renderHook(() => useStepwise(3, "a"));
    const seen = [result.current];
    for (let i = 0; i < 4; i++) {
      frame();
      seen.push(result.current);
    }
    expect(seen).toEqual([1, 2, 3, 3, 3]);
  });

  it("starts again from one part when the key changes, and draws nothing of nothing", () => {
    const { result, rerender } = renderHook(({ total, key }) => useStepwise(total, key), { initialProps: { total: 4, key: "a" as string | null } });
    frame();
    frame();
    expect(result.current).toBe(3);
    rerender({ total: 4, key: "b" });
    expect(result.current).toBe(1);
    rerender({ total: 0, key: null });
    frame();
    expect(result.current).toBe(0);
  });
});
