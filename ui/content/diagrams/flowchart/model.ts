/** The flowchart subset: nodes with labels and shapes, chained and fanned edges, nested subgraphs. */

export interface FlowNode {
  id: string;
  label: string;
  term: boolean;
  group: string | null;
}
export interface FlowGroup {
  id: string;
  title: string;
  parent: string | null;
}
export interface FlowEdge {
  from: string;
  to: string;
  label: string;
  dashed: boolean;
}
export interface FlowModel {
  direction: "RIGHT" | "DOWN";
  nodes: FlowNode[];
  groups: FlowGroup[];
  edges: FlowEdge[];
}

const HEADER = /^(flowchart|graph)(?:\s+(TD|TB|LR|RL|BT))?\b/;
const SKIP = /^(classDef|class|style|linkStyle|click|direction)\b/;
const ARROW = /(-{1,2}\.+-*>|={2,}>|--->|-->|---|~~~)/;
const SHAPES: Array<[RegExp, boolean]> = [
  [/^\(\((.*)\)\)$/s, true],
  [/^\[\[(.*)\]\]$/s, false],
  // The rounded "([…])" and cylinder "[(…)]" boxes: their inner brackets are shape, not label.
  [/^\(\[(.*)\]\)$/s, false],
  [/^\[\((.*)\)\]$/s, false],
  [/^\[\/(.*)\/\]$/s, false],
  [/^\[\\(.*)\\\]$/s, false],
  [/^\[(.*)\]$/s, false],
  [/^\((.*)\)$/s, false],
  [/^\{\{(.*)\}\}$/s, false],
  [/^\{(.*)\}$/s, false],
];

export function cleanLabel(raw: string): string {
  return raw
    .trim()
    .replace(/^"(.*)"$/s, "$1")
    .replace(/<br\s*\/?>/gi, "\n")
    .split("\n")
    .map((l) => l.replace(/\s+/g, " ").trim())
    .join("\n")
    .trim();
}

interface NodeSpec {
  id: string;
  label: string | null;
  term: boolean;
}

function parseNodeSpec(text: string): NodeSpec | null {
  const t = text.trim().replace(/:::[\w-]+$/, "");
  const m = /^([A-Za-z0-9_.-]+)\s*(.*)$/s.exec(t);
  if (!m) return null;
  const [, id, rest] = m as unknown as [string, string, string];
  if (rest === "") return { id, label: null, term: false };
  for (const [re, term] of SHAPES) {
    const s = re.exec(rest);
    if (s) return { id, label: cleanLabel(s[1]!), term };
  }
  return { id, label: null, term: false };
}

export function parseFlowchart(source: string): FlowModel | null {
  const lines = source.trim().split(/\r\n|\r|\n/);
  const head = HEADER.exec(lines[0]?.trim() ?? "");
  if (!head) return null;
  const direction = head[2] === "LR" || head[2] === "RL" ? "RIGHT" : "DOWN";
  const nodes = new Map<string, FlowNode>();
  const groups: FlowGroup[] = [];
  const edges: FlowEdge[] = [];
  const stack: string[] = [];
  const current = () => stack[stack.length - 1] ?? null;

  const mention = (spec: NodeSpec): string => {
    const existing = nodes.get(spec.id);
    if (!existing) {
      nodes.set(spec.id, { id: spec.id, label: spec.label || spec.id, term: spec.term, group: current() });
    } else if (spec.label && existing.label === existing.id) {
      existing.label = spec.label;
      existing.term = spec.term;
    }
    return spec.id;
  };
  const mentionAll = (text: string): string[] =>
    text
      .split("&")
      .map((p) => parseNodeSpec(p))
      .filter((s): s is NodeSpec => s !== null)
      .map(mention);

  for (let i = 1; i < lines.length; i++) {
    const line = lines[i]!.trim().replace(/;$/, "").trim();
    if (line === "" || line.startsWith("%%") || HEADER.test(line) || SKIP.test(line)) continue;
    const sub = /^subgraph\s+(.+)$/.exec(line);
    if (sub) {
      const text = sub[1]!.trim();
      const named = /^([A-Za-z0-9_.-]+)\s*(?:\[(.*)\])?$/.exec(text);
      const id = named ? named[1]! : `g${groups.length}`;
      const title = named ? cleanLabel(named[2] ?? named[1]!) : cleanLabel(text);
      groups.push({ id, title, parent: current() });
      stack.push(id);
      continue;
    }
    if (/^end$/i.test(line)) {
      stack.pop();
      continue;
    }
    const parts = line.split(ARROW);
    if (parts.length >= 3) {
      let left = parts[0]!;
      let leftLabel = "";
      const labelled = /^(.*?)\s+--\s+(.*)$/.exec(left);
      if (labelled) {
        left = labelled[1]!;
        leftLabel = labelled[2]!;
      }
      for (let k = 1; k + 1 < parts.length; k += 2) {
        const arrow = parts[k]!;
        let right = parts[k + 1]!.trim();
        let label = leftLabel;
        const piped = /^\|([^|]*)\|\s*(.*)$/s.exec(right);
        if (piped) {
          label = piped[1]!;
          right = piped[2]!;
        }
        let nextLabel = "";
        const chained = k + 2 < parts.length ? /^(.*?)\s+--\s+(.*)$/.exec(right) : null;
        if (chained) {
          right = chained[1]!;
          nextLabel = chained[2]!;
        }
        const froms = mentionAll(left);
        const tos = mentionAll(right);
        for (const from of froms) {
          for (const to of tos) edges.push({ from, to, label: cleanLabel(label), dashed: arrow.includes(".") });
        }
        left = right;
        leftLabel = nextLabel;
      }
      continue;
    }
    mentionAll(line);
  }
  if (nodes.size === 0 || edges.length === 0) return null;

  const used = new Set<string>();
  for (const n of nodes.values()) {
    let g = n.group;
    while (g !== null && !used.has(g)) {
      used.add(g);
      g = groups.find((x) => x.id === g)?.parent ?? null;
    }
  }
  return { direction, nodes: [...nodes.values()], groups: groups.filter((g) => used.has(g.id)), edges };
}

/** Node size from its label: width from the longest line, height from the line count. */
export function nodeSize(label: string): { width: number; height: number } {
  const lines = label.split("\n");
  const m = Math.max(4, ...lines.map((l) => l.length));
  const width = Math.min(280, Math.max(110, Math.round(m * 7.6) + 26));
  const height = 22 + 16 * lines.length + (lines.length > 1 ? 2 : 0);
  return { width, height };
}

/** Start positions before the layout answers (and when it fails). */
export function flowGrid(model: FlowModel): { nodes: Record<string, { x: number; y: number }>; width: number; height: number } {
  const r = Math.ceil(Math.sqrt(model.nodes.length));
  const nodes: Record<string, { x: number; y: number }> = {};
  let width = 1;
  let height = 1;
  model.nodes.forEach((n, i) => {
    const p = { x: 24 + (i % r) * 320, y: 24 + Math.floor(i / r) * 110 };
    nodes[n.id] = p;
    const s = nodeSize(n.label);
    width = Math.max(width, p.x + s.width + 24);
    height = Math.max(height, p.y + s.height + 24);
  });
  return { nodes, width, height };
}
