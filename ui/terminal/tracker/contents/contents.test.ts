import { describe, expect, it } from "vitest";
import { phaseMarkers, requestRows, type UserTurn } from "../requestList";
import { planSteps } from "../trackerRules";
import { activeNode, buildContents, flatten, openNodes, readOutline, type ContentsNode } from "./contentsTree";
import { followFeed, type FeedScroll } from "./followFeed";

interface Fixture {
  /** Seqs of stored turns; a string is a turn not yet stored. */
  turns: (number | string)[];
  steps?: { id: string; title: string; status?: string; seqs: number[] }[];
  context?: unknown;
}

/** The tree built through the same rows and markers the request list uses. */
function tree({ turns, steps = [], context }: Fixture): ContentsNode[] {
  const userTurns: UserTurn[] = turns.map((t) => (typeof t === "number" ? { id: `u${t}`, text: `turn ${t}`, seq: t } : { id: t, text: t }));
  const plan = planSteps({ plan: { steps: steps.map((s) => ({ id: s.id, title: s.title, status: s.status, related: { seqs: s.seqs } })) } });
  return buildContents(context, plan, requestRows(userTurns, [], () => undefined), phaseMarkers(plan));
}

/** The tree as indented lines: title, then the state of a phase. */
const outline = (nodes: ContentsNode[]) => flatten(nodes).map(({ node, depth }) => `${"  ".repeat(depth)}${node.title}${node.state ? ` [${node.state}]` : ""}`);

const chapter = (title: string, from: number, to: number, items: { text: string; seq?: number }[] = []) => ({ title, seq_from: from, seq_to: to, items });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, k) => from + k);

describe("building the contents", () => {
  it.each<[string, Fixture, string[]]>([
    ["turns alone, oldest first, with the unsent one last", { turns: [3, 1, 7, "draft"] }, ["turn 1", "turn 3", "turn 7", "draft"]],
    [
      "turns fall into the phase open at their time, earlier ones stay at the top level",
      {
        turns: [1, 5, 9, 12],
        steps: [
          { id: "a", title: "Read", status: "completed", seqs: [4, 6] },
          { id: "b", title: "Build", status: "in_progress", seqs: [10] },
        ],
      },
      ["turn 1", "Read [done]", "  turn 5", "  turn 9", "Build [run]", "  turn 12"],
    ],
    [
      "a step's state by its status",
      {
        turns: [],
        steps: [
          { id: "a", title: "A", status: "completed", seqs: [1] },
          { id: "b", title: "B", status: "skipped", seqs: [2] },
          { id: "c", title: "C", status: "in_progress", seqs: [3] },
          { id: "d", title: "D", status: "blocked", seqs: [4] },
          { id: "e", title: "E", status: "failed", seqs: [5] },
          { id: "f", title: "F", status: "queued", seqs: [6] },
          { id: "g", title: "G", seqs: [7] },
          { id: "h", title: "no related events", status: "in_progress", seqs: [] },
        ],
      },
      ["A [done]", "B [done]", "C [run]", "D [err]", "E [err]", "F [pending]", "G [pending]"],
    ],
    [
      "a phase begun before every stored turn still holds them",
      { turns: [8, 9, "draft"], steps: [{ id: "a", title: "Plan", status: "in_progress", seqs: [2] }] },
      ["Plan [run]", "  turn 8", "  turn 9", "  draft"],
    ],
    [
      "chapters cover the turns up to the outline point and go where they start",
      {
        turns: [2, 6, 11, 14, 21],
        steps: [{ id: "a", title: "Ship", status: "in_progress", seqs: [13] }],
        context: {
          available: true,
          outline_seq: 11,
          chapters: [chapter("Later", 15, 20, [{ text: "wired the route", seq: 16 }]), chapter("Start", 1, 11, [{ text: " asked for login ", seq: 2 }, { text: "  " }])],
        },
      },
      ["Start", "  asked for login", "Ship [run]", "  turn 14", "  Later", "    wired the route", "  turn 21"],
    ],
    [
      "broken chapters are left out",
      {
        turns: [30],
        context: { available: true, outline_seq: 20, chapters: [chapter(" ", 1, 4), chapter("zero", 0, 4), chapter("backwards", 9, 8), { title: "no seqs" }, chapter("Kept", 10, 20)] },
      },
      ["Kept", "turn 30"],
    ],
    ["an outline that is not available covers nothing", { turns: [1, 2], context: { available: false, outline_seq: 5, chapters: [chapter("Hidden", 1, 2)] } }, ["turn 1", "turn 2"]],
  ])("%s", (_name, fixture, lines) => {
    expect(outline(tree(fixture))).toEqual(lines);
  });

  it("folds a phase's turns beyond the newest eight into one node that holds them", () => {
    const eleven = tree({ turns: range(11, 21), steps: [{ id: "a", title: "Build", status: "in_progress", seqs: [10] }] });
    expect(outline(eleven)).toEqual(["Build [run]", "  ⋯ 3 earlier", "    turn 11", "    turn 12", "    turn 13", ...range(14, 21).map((n) => `  turn ${n}`)]);
    expect(eleven[0]!.children[0]).toMatchObject({ kind: "earlier", seq: 11 });

    const eight = tree({ turns: range(11, 18), steps: [{ id: "a", title: "Build", seqs: [10] }] });
    expect(outline(eight).filter((l) => l.includes("earlier"))).toEqual([]);

    // A chapter between the turns keeps its place; the fold sits before the first turn kept.
    const mixed = tree({ turns: [...range(31, 39), 41], steps: [{ id: "a", title: "Build", seqs: [30] }], context: { available: true, outline_seq: 5, chapters: [chapter("Aside", 40, 40)] } });
    expect(outline(mixed)).toEqual(["Build [pending]", "  ⋯ 2 earlier", "    turn 31", "    turn 32", ...range(33, 39).map((n) => `  turn ${n}`), "  Aside", "  turn 41"]);
  });

  it("reads the outline point only when there are chapters", () => {
    expect(readOutline({ available: true, outline_seq: 9, chapters: [] })).toEqual({ chapters: [], outlineSeq: null });
    expect(readOutline({ available: true, outline_seq: 9, chapters: [chapter("A", 1, 9)] }).outlineSeq).toBe(9);
    expect(readOutline(null)).toEqual({ chapters: [], outlineSeq: null });
  });
});

describe("the active node and what is open", () => {
  const nodes = tree({
    turns: [2, 5, 8, ...range(20, 30)],
    steps: [
      { id: "a", title: "Read", status: "completed", seqs: [4] },
      { id: "b", title: "Build", status: "in_progress", seqs: [19] },
    ],
    context: { available: true, outline_seq: 2, chapters: [chapter("Intro", 1, 2, [{ text: "hello", seq: 1 }])] },
  });
  const id = (title: string) => flatten(nodes).find((p) => p.node.title === title)!.node.id;

  it.each<[string, string | null, string | null]>([
    ["the last running node without a choice", null, "Build"],
    ["the operator's choice while it exists", "turn 5", "turn 5"],
    ["the running node again once the choice is gone", "gone", "Build"],
  ])("%s", (_name, chosen, expected) => {
    const pick = chosen === null ? null : chosen === "gone" ? "s:999" : id(chosen);
    expect(activeNode(nodes, pick)).toBe(expected === null ? null : id(expected));
  });

  it("is null when nothing runs and nothing is chosen", () => {
    expect(activeNode(tree({ turns: [1], steps: [{ id: "a", title: "A", status: "completed", seqs: [1] }] }), null)).toBeNull();
  });

  it.each<[string, { opened?: string[]; closed?: string[]; active?: string }, string[]]>([
    ["top-level nodes are open, nested ones closed", {}, ["Intro", "Read", "Build"]],
    ["the operator closes a top-level node", { closed: ["Build"] }, ["Intro", "Read"]],
    ["the operator opens a nested node", { opened: ["⋯ 3 earlier"] }, ["Intro", "Read", "Build", "⋯ 3 earlier"]],
    ["a node holding the active node opens even when closed", { closed: ["Build", "⋯ 3 earlier"], active: "turn 21" }, ["Intro", "Read", "Build", "⋯ 3 earlier"]],
  ])("%s", (_name, { opened = [], closed = [], active }, expected) => {
    const open = openNodes(nodes, { opened: new Set(opened.map(id)), closed: new Set(closed.map(id)), active: active ? id(active) : null });
    expect([...open].sort()).toEqual(expected.map(id).sort());
  });

  it("keeps a running phase open below the top level too", () => {
    const deep: ContentsNode[] = [{ id: "top", kind: "chapter", title: "top", seq: 1, state: null, jump: null, children: [{ id: "run", kind: "phase", title: "run", seq: 2, state: "run", jump: null, children: [{ id: "leaf", kind: "turn", title: "leaf", seq: 3, state: null, jump: "u3", children: [] }] }] }];
    expect([...openNodes(deep, { opened: new Set(), closed: new Set(["top"]), active: null })]).toEqual(["run"]);
  });
});

describe("following the feed", () => {
  const nodes = tree({
    turns: [3, 12, 15, "draft"],
    steps: [{ id: "b", title: "Build", status: "in_progress", seqs: [14] }],
    context: { available: true, outline_seq: 5, chapters: [chapter("Intro", 1, 5, [{ text: "said hello", seq: 2 }, { text: "agreed the goal", seq: 4 }])] },
  });
  const nodeId = (title: string) => flatten(nodes).find((p) => p.node.title === title)!.node.id;
  const at = (tops: [string, number | null, number][]) => tops.map(([item, seq, top]) => ({ item, seq, top }));
  const base: FeedScroll = { turns: at([["u3", 3, -400], ["u12", 12, 100], ["u15", 15, 600]]), height: 1000, now: 10_000, lastInput: 9_500, lastChoice: null, pointerOnPanel: false };

  it.each<[string, Partial<FeedScroll>, string | "keep" | "drop"]>([
    ["the last turn above the reading line", {}, "turn 12"],
    ["a turn just under the line does not count", { turns: at([["u12", 12, 349], ["u15", 15, 350]]) }, "turn 12"],
    ["a turn covered by the outline gives the chapter's point at or before it", { turns: at([["u3", 3, 10]]) }, "said hello"],
    ["a turn not yet stored gives its own node", { turns: at([["u15", 15, -50], ["draft", null, 20]]) }, "draft"],
    ["no turn above the line changes nothing", { turns: at([["u12", 12, 400]]) }, "keep"],
    ["input 1200 ms back still counts", { lastInput: 8_800 }, "turn 12"],
    ["a scroll the operator did not start gives the running node back", { lastInput: 8_799 }, "drop"],
    ["a scroll with no input ever is not the operator's", { lastInput: null }, "drop"],
    ["a choice in the contents quiets the feed for 900 ms", { lastChoice: 9_100 }, "keep"],
    ["the quiet ends after 900 ms", { lastChoice: 9_099 }, "turn 12"],
    ["the quiet also spares the choice from a scroll nobody started", { lastChoice: 9_500, lastInput: null }, "keep"],
    ["the pointer on the side panel holds the contents", { pointerOnPanel: true }, "keep"],
  ])("%s", (_name, change, expected) => {
    const result = followFeed(nodes, { ...base, ...change });
    expect(result).toEqual(expected === "keep" || expected === "drop" ? { kind: expected } : { kind: "follow", node: nodeId(expected) });
  });
});
