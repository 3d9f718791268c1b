import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatAgo, summarizeBackground, type BrainStatusData } from "./background";
import { BackgroundStatus } from "./BackgroundStatus";
import { createQueryCache } from "./queryCache";

const NOW = Date.parse("2026-12-15T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;
const ok = { status: "ok", service: "halcyr-devservice" };

const healthy: BrainStatusData = {
  reachable: true,
  reason: "",
  indexed_total: 120,
  out_of_scope: 0,
  present: true,
  head_at: ago(5 * MIN),
  indexed_at: ago(2 * HOUR),
  files_behind: 0,
  reindex_state: "idle",
  layout_ok: true,
  stale: false,
};
const neverIndexed: BrainStatusData = { reachable: true, reason: "", indexed_total: 0, present: false, reindex_state: "idle", stale: false };
const brain = (over: Partial<BrainStatusData>): BrainStatusData => ({ ...healthy, ...over });
const rowValues = (s: ReturnType<typeof summarizeBackground>) => s.rows.map((r) => `${r.key}=${r.value}/${r.severity}`);

describe("formatAgo", () => {
  it.each([
    [-5000, "just now"],
    [MIN - 1, "just now"],
    [MIN, "1m ago"],
    [HOUR - 1, "59m ago"],
    [HOUR, "1h ago"],
    [DAY - 1, "23h ago"],
    [DAY, "1d ago"],
    [9 * DAY + 5 * HOUR, "9d ago"],
  ])("%d ms → %s", (ms, text) => expect(formatAgo(ms)).toBe(text));
});

describe("summarizeBackground, before the index is known", () => {
  it.each([
    ["health failed, brain known", undefined, true, healthy, false],
    ["health failed after a success", ok, true, healthy, false],
    ["health says something other than ok", { status: "degraded" }, false, healthy, false],
    ["no health answer yet", undefined, false, undefined, false],
  ])("%s → offline", (_n, health, healthFailed, b, bFailed) => {
    const s = summarizeBackground(health, healthFailed, b, bFailed, NOW);
    expect(s).toMatchObject({ label: "offline", severity: "down", busy: false, problems: ["Kestrow cannot reach the daemon. Nothing below can be checked."], note: "", doneCount: 0, totalCount: 1, showCount: false });
    expect(rowValues(s)).toEqual(["daemon=unreachable/down"]);
  });

  it.each([
    [false, "checking", "checking…", "Reading the index status…"],
    [true, "unknown", "could not ask", "Kestrow could not read the index status, so nothing below it is known."],
  ])("brain failed=%s → %s", (failed, label, value, note) => {
    const s = summarizeBackground(ok, false, undefined, failed, NOW);
    expect(s).toMatchObject({ label, severity: "unknown", note, problems: [], doneCount: 1, totalCount: 2, showCount: false });
    expect(rowValues(s)).toEqual(["daemon=halcyr-devservice/ok", `brain=${value}/unknown`]);
  });

  it("names the daemon ok when health carries no service name", () => {
    expect(summarizeBackground({ status: "ok" }, false, undefined, false, NOW).rows[0].value).toBe("ok");
  });

  it.each([
    ["with a reason", "index service timed out", "index service timed out"],
    ["without a reason", "", "Retrieval did not answer the status call."],
  ])("an unreachable index %s → degraded", (_n, reason, problem) => {
    const s = summarizeBackground(ok, false, brain({ reachable: false, reason }), false, NOW);
    expect(s).toMatchObject({ label: "degraded", severity: "warn", problems: [problem], doneCount: 0, totalCount: 1, showCount: false });
    expect(rowValues(s)).toEqual(["brain=unavailable/warn"]);
  });
});

describe("summarizeBackground, with the index status", () => {
  it.each<[string, BrainStatusData, Partial<ReturnType<typeof summarizeBackground>>, string[], string[]]>([
    [
      "healthy",
      healthy,
      { label: "online", severity: "ok", busy: false, doneCount: 3, showCount: true, note: "Everything is up to date. The dot moves only while work is running." },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=ready/ok"],
      [],
    ],
    [
      "never indexed",
      neverIndexed,
      { label: "online", severity: "ok", doneCount: 0, showCount: false, note: "This workspace has never been indexed. Publishing into it starts the first build." },
      ["snapshot=not set up/idle", "index=nothing published/idle", "vectors=nothing indexed/idle"],
      [],
    ],
    [
      "rebuilding",
      brain({ reindex_state: "running" }),
      { label: "indexing", severity: "working", busy: true, doneCount: 2, note: "A build is running. The dot moves only while work is running." },
      ["snapshot=5m ago/ok", "index=rebuilding/working", "vectors=ready/ok"],
      [],
    ],
    [
      "rebuilding over a missing index",
      brain({ reindex_state: "running", present: false, rebuild_reason: "schema" }),
      { label: "indexing", severity: "warn", busy: true },
      ["snapshot=5m ago/ok", "index=rebuilding/working", "vectors=built under an older index format/warn"],
      ["The index is built under an older index format — retrieval has nothing to search. A rebuild is running."],
    ],
    [
      "missing with nothing started",
      brain({ present: false, rebuild_reason: "absent" }),
      { label: "attention", severity: "warn", doneCount: 1 },
      ["snapshot=5m ago/ok", "index=nothing retrievable/warn", "vectors=no index on disk/warn"],
      ["The index is no index on disk — retrieval has nothing to search. Nothing has started a rebuild: publish to the brain, or run a reindex."],
    ],
    [
      "missing with a deferred rebuild and no reason",
      brain({ present: false, reindex_state: "deferred" }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=nothing retrievable/warn", "vectors=missing/warn"],
      ["The index is not usable — retrieval has nothing to search. A rebuild is deferred to the quiet window."],
    ],
    [
      "one file outside the roots",
      brain({ layout_ok: false, out_of_scope: 1 }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=1 file outside the roots/warn"],
      ["1 markdown file sit outside core/, agents/ and projects/, so the build skips it. Moving it into an indexed root is what makes it searchable — a rebuild alone will not."],
    ],
    [
      "three files outside the roots",
      brain({ layout_ok: false, out_of_scope: 3 }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=3 files outside the roots/warn"],
      ["3 markdown files sit outside core/, agents/ and projects/, so the build skips them. Moving them into an indexed root is what makes them searchable — a rebuild alone will not."],
    ],
    [
      "nothing indexable",
      brain({ layout_ok: false }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=nothing indexable/warn"],
      ["Nothing under core/, agents/ or projects/ for the build to index."],
    ],
    [
      "a layout reason",
      brain({ layout_ok: false, out_of_scope: 2, layout_reason: "Roots are misconfigured." }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=2 files outside the roots/warn"],
      ["Roots are misconfigured."],
    ],
    [
      "one file behind, built two days ago",
      brain({ files_behind: 1, indexed_at: ago(2 * DAY) }),
      { label: "attention", doneCount: 2 },
      ["snapshot=5m ago/ok", "index=1 file behind/warn", "vectors=ready/ok"],
      ["Index last built 2d ago and 1 indexable file is still waiting."],
    ],
    [
      "twelve files behind with a deferred rebuild",
      brain({ files_behind: 12, indexed_at: ago(2 * DAY), reindex_state: "deferred" }),
      { label: "attention" },
      ["snapshot=5m ago/ok", "index=12 files behind/working", "vectors=ready/ok"],
      ["Index last built 2d ago and 12 indexable files are still waiting. A full rebuild is deferred to the quiet window."],
    ],
    [
      "files behind on a fresh index raise no problem but still warn",
      brain({ files_behind: 2 }),
      { label: "attention", severity: "warn" },
      ["snapshot=5m ago/ok", "index=2 files behind/warn", "vectors=ready/ok"],
      [],
    ],
    [
      "stale with a reason",
      brain({ stale: true, reason: "Snapshot is older than the head." }),
      { label: "attention", doneCount: 3 },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=ready/ok"],
      ["Snapshot is older than the head."],
    ],
    [
      "stale without a reason",
      brain({ stale: true, reason: "" }),
      { label: "online" },
      ["snapshot=5m ago/ok", "index=2h ago/ok", "vectors=ready/ok"],
      [],
    ],
    [
      "indexed but without times",
      brain({ head_at: undefined, indexed_at: "not a time" }),
      { label: "attention", severity: "warn", doneCount: 1 },
      ["snapshot=unknown/warn", "index=unknown/warn", "vectors=ready/ok"],
      [],
    ],
  ])("%s", (_n, b, expected, rows, problems) => {
    const s = summarizeBackground(ok, false, b, false, NOW);
    expect(s).toMatchObject({ ...expected, totalCount: 3 });
    expect(rowValues(s)).toEqual(rows);
    expect(s.problems).toEqual(problems);
  });

});

describe("the background status over its queries", () => {
  let brainAnswer: () => Response;
  beforeEach(() => {
    brainAnswer = () => Response.json({ ...healthy, head_at: new Date().toISOString(), indexed_at: new Date().toISOString() });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
        const url = new Request(input, init).url;
        if (url.endsWith("/v1/health")) return Response.json(ok);
        if (url.endsWith("/v1/brain/status")) return brainAnswer();
        return new Response(null, { status: 404 });
      }),
    );
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("keeps the last index status after a later poll failed", async () => {
    const cache = createQueryCache();
    render(
      <QueryClientProvider client={cache}>
        <BackgroundStatus />
      </QueryClientProvider>,
    );
    const button = await screen.findByRole("button", { name: "Background status: online" }, { timeout: 15_000 });
    brainAnswer = () => Response.json({ type: "about:blank", title: "Index down", status: 503 }, { status: 503, headers: { "Content-Type": "application/problem+json" } });
    await act(async () => {
      await cache.refetchQueries({ queryKey: ["brain-status"] });
    });
    expect(cache.getQueryState(["brain-status"])?.status).toBe("error");
    expect(button).toHaveAccessibleName("Background status: online");
    fireEvent.click(button);
    const panel = screen.getByRole("dialog", { name: "Background status" });
    // The rows of the last index status, not "could not ask".
    expect([...panel.querySelectorAll("[data-row]")].map((row) => row.getAttribute("data-row"))).not.toContain("brain");
    expect(panel.querySelector("[data-row='snapshot'] .bg-panel__value")).toHaveTextContent("just now");
    expect(panel).not.toHaveTextContent("could not");
  }, 30_000);
});
