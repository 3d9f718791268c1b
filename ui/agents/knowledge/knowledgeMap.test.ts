import { describe, expect, it } from "vitest";
import { domainBars, domainLabel, knowledgeDomains, knowledgeFoot } from "./knowledgeMap";

const note = (path: string, links = 0) => ({ path, links });

describe("domainLabel", () => {
  it.each([
    ["api-design", "API design"],
    ["data-modeling", "Data modeling"],
    ["c4-model", "C4 model"],
    ["db", "Database"],
    ["grpc-streaming", "GRPC streaming"],
    ["event-grpc", "Event gRPC"],
    ["k8s", "K8s"],
    ["llm-rag-erd", "LLM RAG ERD"],
    ["_loose", "Uncategorized"],
  ])("%s reads %s", (slug, label) => expect(domainLabel(slug)).toBe(label));
});

describe("knowledgeDomains", () => {
  it("groups notes under knowledge/<domain>/, sums their links, and lists the loose group last", () => {
    const domains = knowledgeDomains("x", [
      note("agents/x/knowledge/n.md", 9),
      note("agents/x/knowledge/n2.md", 1),
      note("agents/x/knowledge/n3.md"),
      note("agents/x/knowledge/api-design/a.md", 2),
      note("agents/x/knowledge/api-design/deep/b.md", 3),
      note("agents/x/knowledge/sql/c.md"),
      note("agents/x/synthesis/knowledge/d.md", 7),
      note("agents/x/sessions/api-design/e.md"),
      note("agents/other/knowledge/api-design/f.md"),
      note("knowledge/sql/g.md", 4),
    ]);
    expect(domains).toEqual([
      { key: "api-design", label: "API design", notes: 2, links: 5 },
      { key: "sql", label: "SQL", notes: 2, links: 4 },
      { key: "_loose", label: "Uncategorized", notes: 3, links: 10 },
    ]);
  });

  it("has nothing for a vault without knowledge notes", () => {
    expect(knowledgeDomains("x", [])).toEqual([]);
    expect(knowledgeDomains("x", [note("agents/x/sessions/s.md"), note("agents/x/root.md")])).toEqual([]);
  });
});

describe("domainBars", () => {
  it("sizes each bar by its share of the largest domain and names the deepest one", () => {
    const bars = domainBars([
      { key: "a", label: "A", notes: 3, links: 0 },
      { key: "b", label: "B", notes: 2, links: 1 },
      { key: "_loose", label: "Uncategorized", notes: 1, links: 4 },
    ]);
    expect(bars.map((b) => [b.width, b.text])).toEqual([
      [100, "3 notes · the agent’s deepest domain"],
      [67, "2 notes · 1 link"],
      [33, "1 note · 4 links"],
    ]);
  });
});

describe("knowledgeFoot", () => {
  it.each([
    [["agents/x/synthesis/a.md", "agents/x/synthesis/b.md", "agents/x/books/c.md"], "Synthesis: 2 distilled positions · Books: 1 conspect"],
    [["agents/x/books/a.md", "agents/x/books/b.md"], "Books: 2 conspects"],
    [["agents/x/synthesis/a.md"], "Synthesis: 1 distilled position"],
    [["agents/x/synthesis.md", "agents/x/knowledge/books/a.md"], null],
  ])("%j reads %j", (paths, foot) => expect(knowledgeFoot("x", paths.map((p) => note(p)))).toBe(foot));
});
