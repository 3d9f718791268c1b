import { describe, expect, it } from "vitest";
import type { CatalogEntry } from "../graph/catalog";
import type { FlowRecord } from "../flowRecord";
import type { ModuleNode } from "../graph/flowDoc";
import { costText } from "../graph/rules";
import { agentFace, edgeColour, hasOnlyUnknownModels, entryIcon, entryMeta, libraryChoices, modelChips, modelGroups, moduleFigures, nodeName, reviewerWord, toolEntries, usedCodes } from "./cardRules";

const model = (id: string, ep: string, c = "#111"): CatalogEntry => ({ id, code: id.toUpperCase(), name: id, role: "", icon: "neuron", c, kind: "model", ep, ctx: "—", use: 0, on: true, cost: 0.01 });
const source = (id: string): CatalogEntry => ({ ...model(id, `${id}://x`), kind: "source" });
const catalog = [source("canonry"), model("opus", "anthropic", "#FFC53D"), model("gpt", "openai", "#00B9AF"), model("sonnet", "anthropic", "#000"), model("llama", "in-perimeter"), model("mist", "mistral")];

describe("a card's name in texts", () => {
  it.each([
    { node: { id: "s1", label: "Review" }, name: "Review" },
    { node: { id: "s1" }, name: "s1" },
    { node: { id: "s1", label: "" }, name: "" }, // an emptied label stays empty, as the card shows it
  ])("$node.id with label $node.label is called “$name”", ({ node, name }) => {
    expect(nodeName(node)).toBe(name);
  });
});

describe("the model picker's groups", () => {
  it("groups models by endpoint in first-appearance order, named and coloured by their first entry", () => {
    expect(modelGroups(catalog).map((g) => [g.name, g.c, g.entries.map((e) => e.id)])).toEqual([
      ["Claude", "#FFC53D", ["opus", "sonnet"]],
      ["OpenAI", "#00B9AF", ["gpt"]],
      ["Self-hosted", "#111", ["llama"]],
      ["mistral", "#111", ["mist"]],
    ]);
    expect(toolEntries(catalog).map((e) => e.id)).toEqual(["canonry"]);
  });

  it("names the step's models of a group by code", () => {
    const claude = modelGroups(catalog)[0]!;
    expect(usedCodes(claude, ["sonnet", "gpt", "opus"])).toBe("OPUS · SONNET");
    expect(usedCodes(claude, ["gpt"])).toBe("");
  });

  it.each([
    [{ role: "extractor", score: 97, lat: 1.4 }, "extractor · score 97 · 1.4s"],
    [{ role: "", score: undefined, lat: 2 }, "2.0s"],
    [{ role: "planner", score: undefined, lat: undefined }, "planner"],
  ])("describes an entry %#", (entry, text) => {
    expect(entryMeta(entry)).toBe(text);
  });

  it.each([
    ["canonry", "vector"],
    ["lumvec", "vector"],
    ["ast", "code"],
    ["det", "check"],
    ["gitlab", "web"],
    ["opus", "neuron"],
  ])("draws %s with the %s icon", (id, icon) => {
    expect(entryIcon({ id })).toBe(icon);
  });
});

describe("the chips of a step", () => {
  const agents = [{ id: "qa", name: "QA Backend", c: "#9B7CFF" }];
  it.each([
    ["a listed agent", "qa", { name: "QA Backend", c: "#9B7CFF" }],
    ["an unlisted slug", "ghost", { name: "ghost", c: "#71BEFD" }],
    ["no agent", undefined, { name: "—", c: "#71BEFD" }],
  ])("names %s", (_name, slug, face) => {
    expect(agentFace(slug, agents)).toEqual(face);
  });

  it("shows the reviewer's first word", () => {
    expect(reviewerWord("Go Code Reviewer")).toBe("Go");
    expect(reviewerWord("  solo ")).toBe("solo");
  });

  it("shows one chip per model the catalogue knows, in the step's order", () => {
    expect(modelChips({ models: ["gpt", "gone", "opus"] }, catalog).map((e) => e.id)).toEqual(["gpt", "opus"]);
    expect(modelChips({}, catalog)).toEqual([]);
  });

  it.each([
    [["gone", "lost"], true],
    [["gone", "gpt"], false],
    [[], false],
  ])("a step routed to %j only to unknown models: %s", (models, unknown) => {
    expect(hasOnlyUnknownModels({ models }, catalog)).toBe(unknown);
  });

  it("colours a connection by its target's first known model", () => {
    expect(edgeColour({ id: "s", type: "action", x: 0, y: 0, models: ["gpt", "opus"] }, catalog)).toBe("#00B9AF");
    expect(edgeColour({ id: "s", type: "action", x: 0, y: 0, models: ["gone"] }, catalog)).toBe("#71BEFD");
    expect(edgeColour({ id: "o", type: "output", x: 0, y: 0 }, catalog)).toBe("#71BEFD");
  });
});

describe("module figures and the library", () => {
  it.each([
    [0, "free"],
    [0.0004, "free"],
    [0.0005, "$0.001"],
    [0.27, "$0.270"],
  ])("costs %s as %s", (cost, text) => {
    expect(costText(cost)).toBe(text);
  });

  it("counts a sub-flow's steps and cost, and gives an empty module of the same label the same figures", () => {
    const filled: ModuleNode = {
      id: "m",
      type: "module",
      x: 0,
      y: 0,
      label: "Audit",
      subflow: { nodes: [{ id: "a", type: "action", x: 0, y: 0, models: ["opus", "gpt"] }, { id: "b", type: "action", x: 0, y: 0 }], edges: [] },
    };
    expect(moduleFigures(filled, catalog)).toEqual({ steps: 2, cost: 0.02 });
    const a = moduleFigures({ id: "x", type: "module", x: 0, y: 0, label: "Audit" }, catalog);
    const b = moduleFigures({ id: "y", type: "module", x: 9, y: 9, label: "Audit", subflow: { nodes: [], edges: [] } }, catalog);
    expect(a).toEqual(b);
    expect(a.steps).toBeGreaterThanOrEqual(5);
  });

  it("offers saved flows by title, leaving out those titled like the flow being edited", () => {
    const record = (flow_id: string, title: string, steps: number): FlowRecord => ({
      flow_id,
      title,
      updated_at: "2026-12-01T00:00:00Z",
      graph: { nodes: Array.from({ length: steps }, (_, i) => ({ id: `s${i}`, type: "action" })), edges: [] },
    });
    const choices = libraryChoices([record("f1", "zeta", 2), record("f2", "Alpha", 1), record("f3", "My Flow ", 3), record("f4", "beta", 0)], "my flow");
    expect(choices.map((c) => [c.title, c.meta])).toEqual([
      ["Alpha", "1 step · from library"],
      ["beta", "0 steps · from library"],
      ["zeta", "2 steps · from library"],
    ]);
  });
});
