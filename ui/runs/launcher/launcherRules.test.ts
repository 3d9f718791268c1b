import { describe, expect, it } from "vitest";
import { briefHandoff, handoffSlot } from "./briefHandoff";
import { attachedItems, chipText, contextSourceColour } from "./contextItems";
import { buildFeatureSpecRequest, layerFor, type SiteEntry } from "./featureSpecRequest";
import { addLine, assembledLine, finish, flowScreenUrl, planLines, reusedLine, sourceLine } from "./progress";

describe("layerFor", () => {
  it.each([
    ["Use a React hook", [], "backend"], // library names count only in the stack
    ["tidy the ui copy", [], "frontend"],
    ["the ui and the api", [], "fullstack"],
    ["build the guide", [], "backend"], // "ui" only as a whole word
    ["A FULLSTACK slice", [], "fullstack"],
    ["polish it", ["React", "Vite"], "frontend"],
    ["polish it", ["react", "grpc"], "fullstack"],
    ["add a service", [], "backend"],
    ["new spa shell", ["rust"], "fullstack"],
  ])("%s with %j → %s", (brief, stack, layer) => {
    expect(layerFor(brief, stack)).toBe(layer);
  });
});

describe("buildFeatureSpecRequest", () => {
  const table: Record<string, SiteEntry> = {
    core: { stack: ["go"], repos: ["/src/core", "/src/shared"], epics: { "EP-2": { stack: ["react"], repos: [] } } },
  };

  it.each([
    // project, epic, brief → product, its confidence, roots, stack, degraded
    [null, null, "  Add Export To Billing page ", "add-export-to", "LOW", [], [], true],
    [null, null, "   ", "untitled", "LOW", [], [], true],
    [{ key: "core" }, null, "x", "core", "HIGH", ["/src/core", "/src/shared"], ["go"], false],
    [{ key: "core" }, { id: "EP-2", worktree: { path: "/src/core" } }, "x", "EP-2", "HIGH", ["/src/core", "/src/shared"], ["react"], false],
    [{ key: "core" }, { id: "EP-9", worktree: { path: "/wt/ep9" } }, "x", "EP-9", "HIGH", ["/src/core", "/src/shared", "/wt/ep9"], ["go"], false],
    [{ key: "elsewhere" }, null, "x", "elsewhere", "HIGH", [], [], true],
  ] as const)("%j %j %j", (project, epic, brief, product, productConfidence, roots, stack, degraded) => {
    const r = buildFeatureSpecRequest(project, epic, brief, table);
    expect(r).toMatchObject({ product, grounding_roots: roots, stack, degraded, task: brief.trim(), schema_version: 1 });
    expect(r.confidence.product).toBe(productConfidence);
    expect(r.confidence.grounding_roots).toBe(roots.length > 0 ? "HIGH" : "LOW");
    expect(r.project).toBe(project?.key ?? null);
    expect(r.epic).toBe(epic?.id ?? null);
  });

  it("carries the fixed template, acceptance and an empty charter", () => {
    const r = buildFeatureSpecRequest(null, null, "x", {});
    expect(r.acceptance).toEqual({ conformance: ">=8/8", render_qa: "5/5" });
    expect(r.charter).toEqual({ spec_type: "", target_consumer: "", in_scope: [], out_of_scope: [], directives: [], success_criteria: [] });
    expect(r.confidence).toMatchObject({ template_ref: "HIGH", acceptance: "HIGH", charter: "LOW" });
    expect(r.template_ref).toMatch(/feature-spec-template-v2\.0-canon-2026-05-26\.md$/);
  });
});

describe("brief hand-off", () => {
  it("gives a value once, to the same brief in the same workspace", () => {
    const slot = handoffSlot<number>();
    slot.store("ws1", "  fix it ", 1);
    expect(slot.take("ws2", "fix it")).toBeUndefined();
    expect(slot.take("ws1", "fix it now")).toBeUndefined();
    expect(slot.take("ws1", "fix it  ")).toBe(1);
    expect(slot.take("ws1", "fix it")).toBeUndefined();
  });

  it("replaces an entry on store and keeps the slots apart", () => {
    briefHandoff.plan.store("ws1", "a", { ok: true, steps: [] });
    briefHandoff.plan.store("ws1", "b", { ok: true, steps: [{ idx: 1, action: "x" }] });
    expect(briefHandoff.plan.take("ws1", "a")).toBeUndefined();
    expect(briefHandoff.items.take("ws1", "b")).toBeUndefined();
    expect(briefHandoff.plan.take("ws1", "b")?.steps).toHaveLength(1);
  });
});

describe("context items", () => {
  it.each([
    ["code", "src/flows/screen/FlowScreen.tsx:10-40", "FlowScreen.tsx"],
    ["file", "notes.md", "notes.md"],
    ["doc", "docs/a/b.md", "docs/a/b.md"],
    ["code", "src/a/an-extremely-long-file-name-here.ts", "an-extremely-long-file-na…"],
    ["spec", "exactly twenty-six chars!!", "exactly twenty-six chars!!"],
  ])("a %s chip of %s reads %s", (kind, title, text) => {
    expect(chipText({ kind, title })).toBe(text);
  });

  it.each([
    ["code", "#7871F4"],
    ["prior_run", "#F2884E"],
    ["file", "#9B7CFF"],
    ["toString", "#71BEFD"],
  ])("%s is coloured %s", (kind, colour) => expect(contextSourceColour(kind)).toBe(colour));

  it("makes items of a pick with cut names, capped content and a token estimate", () => {
    const items = attachedItems(
      [
        { name: "my notes (final).md", text: "x".repeat(45_000) },
        { name: "empty.txt", text: "" },
      ],
      [],
    );
    expect(items.map((i) => i.ref)).toEqual(["ci_at_0_my-notes-final-md", "ci_at_1_empty-txt"]);
    expect(items[0].content).toHaveLength(20_000);
    expect(items[0].tokens).toBe(11_250);
    expect(items[1]).toMatchObject({ tokens: 1, kind: "file", produced_by: "ATTACH", score: { raw: 1, normalized: 1 } });
  });

  it("never reuses a ref across picks", () => {
    const first = attachedItems([{ name: "a.md", text: "1" }], []);
    const second = attachedItems([{ name: "a.md", text: "2" }, { name: "a.md", text: "3" }], first);
    const refs = [...first, ...second].map((i) => i.ref);
    expect(new Set(refs).size).toBe(3);
    expect(second[0].ref).toBe("ci_at_0_a-md-2");
  });
});

describe("progress", () => {
  it("finishes earlier lines as new ones come", () => {
    let o = addLine({ title: "t", lines: [] }, "one");
    o = addLine(o, "two", true);
    expect(o.lines).toEqual([
      { text: "one", done: true, sub: false },
      { text: "two", done: false, sub: true },
    ]);
    expect(finish(o).lines.every((l) => l.done)).toBe(true);
  });

  it.each([
    [{ source: "retrieval", status: "ok", n_found: 3 }, "Vector base · 3 found"],
    [{ source: "code", status: "disabled", n_found: 0 }, "code · off"],
    [{ source: "docs", status: "unavailable", n_found: 0 }, "docs · unavailable"],
  ])("source %j reads %s", (e, text) => expect(sourceLine(e)).toBe(text));

  it("counts items and steps", () => {
    expect(reusedLine(1)).toBe("Reusing gathered context · 1 item");
    expect(assembledLine(2)).toBe("Context assembled · 2 items");
    expect(assembledLine(0)).toBe("No local context — retrieval on demand");
    expect(
      planLines({ ok: true, task_type: "B5", task_type_label: "code review", classified_by: "llm", planned_by: "llm", allocated_by: "knapsack", est_cost_usd: 0.0345, steps: [{ idx: 1, action: "a" }] }),
    ).toEqual(["Classified · B5 code review · by LLM", "Route planned · 1 step · dynamic", "Models allocated · knapsack · ~$0.035"]);
    expect(planLines({ ok: true, task_type: "A2", task_type_label: "x", steps: [{ idx: 1, action: "a" }, { idx: 2, action: "b" }] })).toEqual([
      "Classified · A2 x",
      "Route planned · 2 steps",
      "Models allocated",
    ]);
  });

  it.each([
    ["f 1", "  fix it ", "core", "EP/1", "/flow?flow=f%201&task=fix%20it&project=core&epic=EP%2F1"],
    ["f1", "   ", "", "", "/flow?flow=f1&project=&epic="],
    [null, "a&b", "p", "", "/flow?task=a%26b&project=p&epic="],
  ])("hands over to %s", (flow, brief, project, epic, url) => expect(flowScreenUrl(flow, brief, project, epic)).toBe(url));
});
