import { describe, expect, it, vi } from "vitest";
import { buildFeatureSpecRequest } from "./featureSpecRequest";
import type { ContextItem } from "./intakeApi";
import { abortableWait, launchTask, type LaunchDeps, type LaunchInput } from "./launchTask";
import type { Overlay } from "./progress";

const item = (ref: string): ContextItem => ({ ref, kind: "doc", title: ref, locator: ref, content: "", tokens: 1, score: { raw: 1, normalized: 1 }, produced_by: "docs" });

function setup(over: Partial<LaunchDeps> = {}, input: Partial<LaunchInput> = {}) {
  const shown: (Overlay | null)[] = [];
  const stored: Record<string, unknown> = {};
  const controller = new AbortController();
  const deps: LaunchDeps = {
    signal: controller.signal,
    wait: async () => {},
    gatherStream: async (_t, _s, onSource) => {
      onSource({ source: "retrieval", status: "ok", n_found: 1 });
      return [item("g1")];
    },
    plan: async () => ({ ok: true, task_type: "B5", task_type_label: "code review", steps: [{ idx: 1, action: "a" }] }),
    show: (o) => shown.push(o),
    handoff: {
      items: (_w, b, v) => (stored.items = [b, v]),
      plan: (_w, b, v) => (stored.plan = [b, v]),
      spec: (_w, b, v) => (stored.spec = [b, v]),
    },
    navigate: vi.fn(),
    ...over,
  };
  const full: LaunchInput = { workspace: "ws1", brief: " review it ", flow: null, project: "core", epic: "", items: [], spec: buildFeatureSpecRequest(null, null, "review it"), ...input };
  const texts = () => (shown.at(-1)?.lines ?? []).map((l) => l.text);
  return { deps, full, shown, stored, controller, texts };
}

describe("launchTask", () => {
  it("binds the brief to a chosen flow and opens it", async () => {
    const t = setup({}, { flow: { id: "f1", title: "" } });
    await launchTask(t.full, t.deps);
    expect(t.shown[0]?.title).toBe("Loading “flow”…");
    expect(t.texts()).toEqual(["Fetching the flow", "Binding your task data"]);
    expect(t.shown.at(-1)?.lines.every((l) => l.done)).toBe(true);
    expect(t.stored.spec).toEqual(["review it", t.full.spec]);
    expect(t.stored.plan).toBeUndefined();
    expect(t.deps.navigate).toHaveBeenCalledWith("/flow?flow=f1&task=review%20it&project=core&epic=");
  });

  it("with no brief stores nothing and sends no task", async () => {
    const t = setup({}, { flow: { id: "f1", title: "Review" }, brief: "  " });
    await launchTask(t.full, t.deps);
    expect(t.stored).toEqual({});
    expect(t.deps.navigate).toHaveBeenCalledWith("/flow?flow=f1&project=core&epic=");
  });

  it("gathers, plans, hands both over and opens the route", async () => {
    const t = setup();
    await launchTask(t.full, t.deps);
    expect(t.texts()).toEqual([
      "Reading the brief — extracting entities, paths & refs",
      "Retrieving context — scoped vector base",
      "Vector base · 1 found",
      "Context assembled · 1 item",
      "Classifying the task & planning the route",
      "Classified · B5 code review",
      "Route planned · 1 step",
      "Models allocated",
      "Opening the route",
    ]);
    expect(t.stored.items).toEqual(["review it", [item("g1")]]);
    expect((t.stored.plan as unknown[])[0]).toBe("review it");
    expect(t.deps.navigate).toHaveBeenCalledWith("/flow?task=review%20it&project=core&epic=");
  });

  it("reuses gathered items without gathering again", async () => {
    const gatherStream = vi.fn();
    const t = setup({ gatherStream }, { items: [item("a"), item("b")] });
    await launchTask(t.full, t.deps);
    expect(gatherStream).not.toHaveBeenCalled();
    expect(t.texts()).toContain("Reusing gathered context · 2 items");
    expect(t.stored.items).toEqual(["review it", [item("a"), item("b")]]);
  });

  it("degrades failed gathering and planning and still opens the route", async () => {
    const t = setup({
      gatherStream: async () => Promise.reject(new Error("gather stream ended without a bundle")),
      plan: async () => Promise.reject(new Error("planner returned no plan")),
    });
    await launchTask(t.full, t.deps);
    expect(t.texts()).toContain("Context unavailable — proceeding on the brief");
    expect(t.texts()).toContain("Planner unavailable — Flow will route on arrival");
    expect(t.stored.items).toBeUndefined();
    expect(t.stored.plan).toBeUndefined();
    expect(t.stored.spec).toBeDefined();
    expect(t.deps.navigate).toHaveBeenCalledOnce();
  });

  it("stops quietly when cancelled and closes the overlay on an unexpected failure", async () => {
    const cancelled = setup({
      plan: async (_t, signal) => {
        cancelled.controller.abort();
        signal.throwIfAborted();
        throw new Error("unreachable");
      },
    });
    await launchTask(cancelled.full, cancelled.deps);
    expect(cancelled.deps.navigate).not.toHaveBeenCalled();
    expect(cancelled.shown.at(-1)).not.toBeNull();

    const broken = setup({ handoff: { items() {}, plan() {}, spec() { throw new Error("full"); } } });
    await launchTask(broken.full, broken.deps);
    expect(broken.shown.at(-1)).toBeNull();
    expect(broken.deps.navigate).not.toHaveBeenCalled();
  });

  it("waits end early when cancelled", async () => {
    const c = new AbortController();
    const pending = abortableWait(60_000, c.signal);
    c.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
  });
});
