/** The entity-relationship subset: tables with columns, relations with their cardinality, pins. */

export type KeyMark = "PK" | "FK" | "UK";

export interface Column {
  type: string;
  name: string;
  keys: KeyMark[];
  comment?: string;
}

export interface Table {
  id: string;
  columns: Column[];
}

export interface Relation {
  /** The table at the first end; for a one-to-many written one-side first, the ends are swapped so the many side comes first. */
  from: string;
  to: string;
  label: string;
  dashed: boolean;
  /** Whether the marks say "many" at each end. Without marks the relation is many-to-one. */
  fromMany: boolean;
  toMany: boolean;
}

export interface Point {
  x: number;
  y: number;
}

export interface ErdModel {
  tables: Table[];
  relations: Relation[];
  pins: Record<string, Point>;
}

const ID = String.raw`[A-Za-z0-9_-]+`;
const NUM = String.raw`-?\d+(?:\.\d+)?`;
const PIN = new RegExp(`^%%\\s*@pos\\s+(${ID})\\s+(${NUM})\\s+(${NUM})\\s*$`);
const OPEN = new RegExp(`^(${ID})\\s*\\{$`);
const RELATION = new RegExp(
  `^(${ID})\\s*([|}o][|o]?)?(--|\\.\\.)([|o]?[|{o])??\\s*(${ID})\\s*:\\s*(.*)$`,
);
const LONE = new RegExp(`^(${ID})$`);

export function isPinLine(line: string): boolean {
  return PIN.test(line.trim());
}

function parseColumn(line: string): Column | null {
  let rest = line;
  let comment: string | undefined;
  const c = /\s+"([^"]*)"$/.exec(rest);
  if (c) {
    comment = c[1];
    rest = rest.slice(0, c.index);
  }
  const parts = rest.trim().split(/\s+/);
  if (parts.length < 2) return null;
  const [type, name, ...keyText] = parts as [string, string, ...string[]];
  const keys = keyText.join(" ").split(/[\s,]+/).filter((k) => k !== "");
  if (!keys.every((k) => k === "PK" || k === "FK" || k === "UK")) return null;
  const column: Column = { type, name, keys: keys as KeyMark[] };
  if (comment !== undefined) column.comment = comment;
  return column;
}

export function parseErd(source: string): ErdModel {
  const tables = new Map<string, Table>();
  const relations: Relation[] = [];
  const rawPins: Record<string, Point> = {};
  const table = (id: string): Table => {
    let t = tables.get(id);
    if (!t) {
      t = { id, columns: [] };
      tables.set(id, t);
    }
    return t;
  };
  let open: Table | null = null;
  for (const raw of source.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === "" || line === "erDiagram") continue;
    if (line.startsWith("%%")) {
      const pin = PIN.exec(line);
      if (pin) rawPins[pin[1]!] = { x: Number(pin[2]), y: Number(pin[3]) };
      continue;
    }
    if (open) {
      if (line === "}") open = null;
      else {
        const column = parseColumn(line);
        if (column) open.columns.push(column);
      }
      continue;
    }
    let m: RegExpExecArray | null;
    if ((m = OPEN.exec(line))) {
      open = table(m[1]!);
    } else if ((m = RELATION.exec(line))) {
      const left = m[2] ?? "";
      const right = m[4] ?? "";
      const marked = left !== "" || right !== "";
      let fromMany = marked ? left.includes("}") : true;
      let toMany = marked ? right.includes("{") : false;
      let from = m[1]!;
      let to = m[5]!;
      table(from);
      table(to);
      if (!fromMany && toMany) {
        [from, to] = [to, from];
        [fromMany, toMany] = [toMany, fromMany];
      }
      const label = m[6]!.trim().replace(/^"(.*)"$/, "$1").trim();
      relations.push({ from, to, label, dashed: m[3] === "..", fromMany, toMany });
    } else if ((m = LONE.exec(line))) {
      table(m[1]!);
    }
  }
  const pins: Record<string, Point> = {};
  for (const [id, p] of Object.entries(rawPins)) if (tables.has(id)) pins[id] = p;
  return { tables: [...tables.values()], relations, pins };
}

/** The cardinality words of a relation's tip. */
export function cardinalityText(r: Relation): string {
  const end = (many: boolean) => (many ? "many" : "one");
  return `${end(r.fromMany)} to ${end(r.toMany)}`;
}
