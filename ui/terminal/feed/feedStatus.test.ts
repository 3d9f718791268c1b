import { describe, expect, it } from "vitest";
import { initialStatus, onSend, onStop, statusOnEvent, type FeedStatus } from "./feedStatus";

const run = (events: unknown[], live = true, start: FeedStatus = initialStatus()) => events.reduce<FeedStatus>((s, e, i) => statusOnEvent(s, e, { live, now: 1000 + i }), start);

describe("busy and turns", () => {
  it("an assistant event starts a turn once; result, stderr and turn end clear it and the count", () => {
    for (const end of ["result", "stderr", "turn_completed"]) {
      const s = run([{ type: "turn_started" }, { type: "assistant", message: { content: [] } }, { type: "token_progress", output_tokens: 50 }]);
      expect(s).toMatchObject({ busy: true, turn: { startedAt: 1000 }, tokens: 50 });
      expect(run([{ type: end }], true, s)).toMatchObject({ busy: false, turn: null, tokens: 0 });
    }
  });

  it("an exit, a refused turn or a closed channel only stop the busy flag", () => {
    const s = onStop(run([{ type: "turn_started" }, { type: "token_progress", output_tokens: 10 }]));
    expect(s).toMatchObject({ busy: false, turn: { startedAt: 1000 }, tokens: 10 });
    expect(onSend(s)).toMatchObject({ busy: true, tokens: 0 });
  });

  it.each<[string, unknown[], number, boolean]>([
    ["an approximate count never goes down", [{ type: "token_progress", output_tokens: 1200 }, { type: "token_progress", output_tokens: 900 }], 1200, true],
    ["an exact count replaces it", [{ type: "token_progress", output_tokens: 1200 }, { type: "token_progress", output_tokens: 900, approx: false }], 900, false],
    ["nested and negative counts are ignored", [{ type: "token_progress", output_tokens: 5, parent_tool_use_id: "t" }, { type: "token_progress", output_tokens: -1 }], 0, true],
  ])("%s", (_name, events, tokens, approx) => {
    expect(run(events)).toMatchObject({ tokens, approx });
  });
});

describe("context", () => {
  const usage = (input: number, extra: object = {}) => ({ type: "assistant", message: { content: [], usage: { input_tokens: input, cache_read_input_tokens: 1000, ...extra } } });

  it("takes usage from live top-level messages only, with the known budget", () => {
    expect(run([usage(9000)]).context).toEqual({ used: 10000, budget: 200000, compaction: false });
    expect(run([usage(9000)], false).context).toBeNull();
    expect(run([{ ...usage(9000), parent_tool_use_id: "t" }, { ...usage(9000), isSidechain: true }]).context).toBeNull();
  });

  it("a compaction clears the context, marks the reset and notes it on every later figure", () => {
    const s = run([usage(9000), { type: "system", subtype: "compact_boundary" }]);
    expect(s).toMatchObject({ context: null, pendingReset: "compaction" });
    const next = run([{ type: "context_usage", used: 5000, budget: 100000 }, usage(1000)], true, s);
    expect(next).toMatchObject({ pendingReset: null, budget: 100000, context: { used: 2000, budget: 100000, compaction: true } });
  });

  it("a result's context window for the remembered model, else the only one, becomes the budget", () => {
    const s = run([{ type: "system", subtype: "init", model: "big" }, usage(9000), { type: "result", modelUsage: { small: { contextWindow: 50000 }, big: { contextWindow: 1000000 } } }]);
    expect(s).toMatchObject({ model: "big", budget: 1000000, context: { used: 10000, budget: 1000000 } });
    expect(run([{ type: "result", modelUsage: { only: { contextWindow: 64000 } } }]).budget).toBe(64000);
    expect(run([{ type: "result", modelUsage: { a: { contextWindow: 1 }, b: { contextWindow: 2 } } }]).budget).toBe(200000);
  });
});

describe("limits", () => {
  it("reads usage limits and rate-limit events from every frame, clamped and rounded", () => {
    const s = run(
      [
        { type: "usage_limits", five_hour: { pct: 42.6, resets_at: "2026-12-15T18:00:00Z" }, seven_day: { pct: 130 } },
        { type: "rate_limit_event", rate_limit_info: { rateLimitType: "five_hour", utilization: 0.5, resetsAt: 1800000000 } },
      ],
      false,
    );
    expect(s.fiveHour).toEqual({ pct: 50, resetsAt: 1800000000 });
    expect(s.sevenDay).toEqual({ pct: 100, resetsAt: null });
    expect(run([{ type: "usage_limits", five_hour: { pct: 10.2, resets_at: "2026-12-15T18:00:00Z" } }]).fiveHour).toEqual({ pct: 10, resetsAt: Date.parse("2026-12-15T18:00:00Z") / 1000 });
    expect(run([{ type: "rate_limit_event", rate_limit_info: { rateLimitType: "monthly", utilization: 0.5 } }])).toMatchObject({ fiveHour: null, sevenDay: null });
  });
});
