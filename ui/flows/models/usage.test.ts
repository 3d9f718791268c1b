import { describe, expect, it } from "vitest";
import type { ProviderGroup } from "./providers";
import type { Allocation, ModelRecord, Subscription } from "./records";
import { costBlock, effectiveCostText, formatMoney, hourlyGrid, mismatchNote, percentText, splitCounts, splitPercentages, terminalText } from "./usage";

const entries = (counts: Record<string, number>) => Object.entries(counts).map(([key, count]) => ({ key, label: key, count }));

describe("the split of routed calls", () => {
  it.each([
    ["ties on fractions go to the smaller key", { b: 1, a: 1, c: 1 }, 3, { a: 34, b: 33, c: 33 }],
    ["an entry left at 0 takes a point from the largest", { a: 998, b: 2 }, 1000, { a: 99, b: 1 }],
    ["shares over the counts' own sum even when the total is larger", { a: 5, b: 5 }, 40, { a: 50, b: 50 }],
    ["shares over the counts' own sum even when the total is smaller", { a: 30, b: 10 }, 10, { a: 75, b: 25 }],
    ["the larger count wins an equal fraction", { a: 1, b: 2, c: 4 }, 7, { c: 57, b: 29, a: 14 }],
    ["zero counts are left out", { a: 3, b: 0 }, 3, { a: 100 }],
  ])("%s", (_, counts, total, expected) => {
    const split = splitPercentages(entries(counts), total);
    expect(Object.fromEntries(split.map((e) => [e.key, e.percent]))).toEqual(expected);
    expect(split.reduce((s, e) => s + e.percent, 0)).toBe(100);
  });

  it("always adds up to 100 and never exceeds it, over many uneven counts", () => {
    for (let n = 1; n <= 40; n++) {
      const counts = Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${String(i).padStart(2, "0")}`, (i * 7919) % 97 + 1]));
      const split = splitPercentages(entries(counts), 1);
      expect(split.reduce((s, e) => s + e.percent, 0)).toBe(100);
      expect(split.every((e) => e.percent >= 0 && e.percent <= 100)).toBe(true);
    }
  });

  it("is sorted by count, then key", () => {
    expect(splitPercentages(entries({ z: 2, a: 2, m: 6 }), 10).map((e) => e.key)).toEqual(["m", "a", "z"]);
  });

  it.each([
    ["no positive count", { a: 0 }, 10],
    ["a total of zero", { a: 4 }, 0],
    ["a negative total", { a: 4 }, -1],
  ])("there is no split with %s", (_, counts, total) => expect(splitPercentages(entries(counts), total)).toEqual([]));

  it("counts per provider group in group order, then self-hosted", () => {
    const m = (provider_id: string | null, count: number) => ({ provider_id, use: { count, share: 0 } }) as ModelRecord;
    const groups = [{ provider_id: "openai" }, { provider_id: "anthropic" }] as ProviderGroup[];
    expect(splitCounts(groups, [m("anthropic", 2), m("openai", 1), m("anthropic", 3), m(null, 4)])).toEqual([
      { key: "openai", label: "OpenAI", count: 1 },
      { key: "anthropic", label: "Anthropic", count: 5 },
      { key: "self-hosted", label: "Self-hosted", count: 4 },
    ]);
    expect(splitCounts(groups, [m(null, 0)]).map((e) => e.key)).toEqual(["openai", "anthropic"]);
  });

  it("texts: percentages, the mismatch note", () => {
    expect([percentText(0), percentText(7)]).toEqual(["<1%", "7%"]);
    expect(mismatchNote(10, [{ count: 4 }, { count: 5 }])).toBe("allocation total 10 does not match the sum of per-model counts 9");
    expect(mismatchNote(1234, [{ count: 1234 }])).toBeNull();
  });
});

describe("the hourly grid", () => {
  const now = Date.parse("2026-12-15T12:30:00Z"); // a Tuesday
  it("lays out the seven UTC days ending today, 08 to 19, and counts the rest outside", () => {
    const grid = hourlyGrid(
      [
        { day: "2026-12-15", hour: 8, steps: 4, sessions: 0 },
        { day: "2026-12-15", hour: 21, steps: 2, sessions: 1 },
        { day: "2026-12-09", hour: 10, steps: 0, sessions: 2 },
        { day: "2026-12-08", hour: 10, steps: 3, sessions: 0 },
        { day: "2026-12-10", hour: 7, steps: 1, sessions: 0 },
      ],
      now,
    );
    expect(grid.days.map((d) => d.label)).toEqual(["wed", "thu", "fri", "sat", "sun", "mon", "tue"]);
    expect(grid.days.every((d) => d.cells.length === 12 && d.cells[0].hour === 8 && d.cells[11].hour === 19)).toBe(true);
    const today = grid.days[6].cells[0];
    expect(today).toMatchObject({ steps: 4, tooltip: "tue 08:00 UTC · 4 calls" });
    expect(today.intensity).toBeCloseTo(0.84);
    expect(grid.days[0].cells[2]).toMatchObject({ sessions: 2, tooltip: "wed 10:00 UTC · 2 sessions" });
    expect(grid.days[0].cells[2].intensity).toBeCloseTo(0.84);
    expect(grid.days[1].cells.map((c) => c.intensity)).toEqual(Array(12).fill(0.04));
    expect(grid.days[6].cells[1]).toMatchObject({ intensity: 0.04, tooltip: "tue 09:00 UTC · quiet" });
    expect([grid.outsideSteps, grid.outsideSessions]).toEqual([6, 1]);
    expect(grid.outsideText).toBe("+ 6 calls · 1 session outside 08:00–20:00 UTC");
    expect(grid.heading).toBe("calls & sessions by hour · last 7 days");
  });

  it.each([
    [[{ day: "2026-12-15", hour: 9, steps: 0, sessions: 1 }], "sessions by hour · last 7 days"],
    [[{ day: "2026-12-15", hour: 9, steps: 1, sessions: 0 }], "calls by hour · last 7 days"],
    [[], "calls by hour · last 7 days"],
  ])("heads %j as %j", (hourly, heading) => expect(hourlyGrid(hourly, now).heading).toBe(heading));
});

describe("the cost block", () => {
  const spend = { total_usd: 18.72, total_steps: 862, month_usd: 4.36, month_steps: 1, month_start: "2026-05-01T00:00:00Z" };
  const allocation = (over: Partial<Allocation> = {}): Allocation => ({ total: 862, window_start: "2026-05-08T00:00:00Z", spend, ...over });
  const sub = (over: Partial<Subscription> = {}): Subscription => ({ available: true, tier_label: "Max", plan: "max", price_usd_monthly: 100, ...over });
  const seats = (n: number, keys: number) =>
    [{ accounts: [...Array(n).fill({ lane: "subscription" }), ...Array(keys).fill({ lane: "key" })] }] as unknown as ProviderGroup[];

  it("adds the plan price and the metered month", () => {
    const block = costBlock(allocation(), sub({ seven_day: { utilization: 61.4, resets_at: "2026-06-03T10:00:00Z" } }), seats(1, 2));
    expect(block).toMatchObject({
      heading: "cost · may",
      totalText: "$104.36",
      detail: "total this month · $100.00 plan + $4.36 metered · 1 call",
      planText: "$100.00",
      tierLine: "Max · 1 seat",
      weekly: { share: 0.614, text: "61% of the weekly allowance used · resets 3 Jun" },
      planNote: "paid whether you call or not",
      keysText: "2 keys",
    });
  });

  it("an available subscription without a price and a metered month of 0 total $0", () => {
    const block = costBlock(allocation({ spend: { ...spend, month_usd: 0, month_steps: 3 } }), sub({ price_usd_monthly: null }), seats(2, 0));
    expect(block.totalText).toBe("$0");
    expect(block.detail).toBe("total this month · no plan price recorded + $0 metered · 3 calls");
    expect(block.planNote).toMatch(/^paid whether you call or not · the plan name does not say which tier/);
    expect([block.tierLine, block.keysText]).toEqual(["Max · 2 seats", "—"]);
  });

  it("says spend could not be read when neither part is known", () => {
    const block = costBlock(allocation({ window_start: "" }), { available: false }, seats(0, 1));
    expect(block).toMatchObject({ heading: "cost", totalText: "—", detail: "spend could not be read", weekly: null, keysText: "1 key" });
    expect(block.planNote).toBe("the plan could not be read just now — this is not a statement that there is none");
  });

  it.each([
    [allocation(), "effective cost $21.72 per 1 000 calls, all time · 862 routed all time"],
    [allocation({ window_start: "" }), "no rate yet — it appears once a step has been routed"],
    [allocation({ spend: { ...spend, total_steps: 0 } }), "no rate yet — it appears once a step has been routed"],
  ])("effective cost %#", (a, text) => expect(effectiveCostText(a)).toBe(text));

  it.each([
    [{}, "terminal sessions could not be counted just now — this is not a claim of none"],
    [{ terminal_window_start: "x", terminal_sessions: 0 }, "no terminal sessions in this workspace yet"],
    [
      { terminal_window_start: "x", terminal_sessions: 1234, terminal_spend: { sessions_priced: 9, sessions_total: 1234, total_usd: 6.5 } },
      "terminal 1,234 sessions all time · $6.50 at API rates across 9 of 1,234 — the rest report no cost, so this is a floor",
    ],
    [{ terminal_window_start: "x", terminal_sessions: 1 }, "terminal 1 session all time · no session has reported a cost, so no figure is shown"],
  ])("terminal line %#", (over, text) => expect(terminalText({ total: 0, window_start: "", ...over })).toBe(text));

  it.each([
    [0, "$0"],
    [0.5, "$0.50"],
    [1234.567, "$1234.57"],
  ])("money %s reads %s", (amount, text) => expect(formatMoney(amount)).toBe(text));
});
