import { describe, expect, it } from "vitest";
import { parseRetryAfter } from "./retryAfter";

const NOW = Date.parse("2026-12-15T04:00:00Z");

describe("parseRetryAfter", () => {
  it.each([
    [null, null],
    ["", null],
    ["12", 12],
    ["0.4", 0],
    ["2.6", 3],
    ["-3", 0],
    [new Date(NOW + 90_000).toUTCString(), 90],
    [new Date(NOW - 90_000).toUTCString(), 0],
    ["soon", null],
  ])("%s → %s", (value, expected) => {
    expect(parseRetryAfter(value, NOW)).toBe(expected);
  });
});
