import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { show, toastStore } from "./toast";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("toast store", () => {
  it("clears 2600 ms after the latest message, which replaces the earlier one", () => {
    show("Copied");
    vi.advanceTimersByTime(2000);
    show("Picked up hand-off");
    expect(toastStore.get()).toBe("Picked up hand-off");
    vi.advanceTimersByTime(2599);
    expect(toastStore.get()).toBe("Picked up hand-off");
    vi.advanceTimersByTime(1);
    expect(toastStore.get()).toBeNull();
  });
});
