import { describe, expect, it } from "vitest";
import { cardinalityText, parseErd } from "./model";
import { cardHeight, finalPosition, gridPlacement, type PositionSources } from "./geometry";
import {
  ARRANGEMENT_PREFIX,
  arrangementKey,
  loadArrangement,
  saveArrangement,
  sourceWithPins,
} from "./arrangement";

const SHOP = `erDiagram
  CUSTOMER ||--o{ ORDER : places
  ORDER {
    int id PK
    int customer_id FK "who ordered"
    string code UK, FK
    not a column line at all
  }
  ORDER }|..|| PRODUCT : "  product_id lookup "
  %% a comment
  %% @pos ORDER 10 -20.5
  %% @pos GHOST 1 1
  LONELY
`;

describe("entity-relationship parser", () => {
  const model = parseErd(SHOP);

  it("creates tables in order of first mention, with their columns", () => {
    expect(model.tables.map((t) => t.id)).toEqual(["CUSTOMER", "ORDER", "PRODUCT", "LONELY"]);
    expect(model.tables[1]!.columns).toEqual([
      { type: "int", name: "id", keys: ["PK"] },
      { type: "int", name: "customer_id", keys: ["FK"], comment: "who ordered" },
      { type: "string", name: "code", keys: ["UK", "FK"] },
    ]);
  });

  it("puts the many side first, whichever side the marks put it on", () => {
    expect(model.relations).toEqual([
      { from: "ORDER", to: "CUSTOMER", label: "places", dashed: false, fromMany: true, toMany: false },
      { from: "ORDER", to: "PRODUCT", label: "product_id lookup", dashed: true, fromMany: true, toMany: false },
    ]);
  });

  it("keeps pins only for tables that exist", () => {
    expect(model.pins).toEqual({ ORDER: { x: 10, y: -20.5 } });
  });

  it.each([
    ["A ||--|| B : x", "A", "one to one"],
    ["A }o--o{ B : x", "A", "many to many"],
    ["A -- B : x", "A", "many to one"],
    ["foo--order : x", "foo", "many to one"],
    ["A |o--o{ B : x", "B", "many to one"],
  ])("reads %s", (line, from, words) => {
    const r = parseErd(`erDiagram\n${line}`).relations[0]!;
    expect(r.from).toBe(from);
    expect(cardinalityText(r)).toBe(words);
  });

  it("gives an empty model for a source without tables", () => {
    expect(parseErd("erDiagram\n%% nothing").tables).toEqual([]);
  });
});

describe("grid placement", () => {
  it("puts the busiest table in the middle column first", () => {
    const model = parseErd("erDiagram\nA\nB\nC\nD\nD -- A : x\nD -- B : y\nC -- D : z");
    const grid = gridPlacement(model, new Set());
    expect(grid.positions.D).toEqual({ x: 356, y: 0 });
    expect(grid.positions.A).toEqual({ x: 0, y: 0 });
    expect(grid.width).toBe(2 * 356 - 110);
  });

  it("counts hidden columns in the card height", () => {
    const cols = Array.from({ length: 15 }, (_, i) => `int c${i}`).join("\n");
    const t = parseErd(`erDiagram\nT {\n${cols}\n}`).tables[0]!;
    expect(cardHeight(t, false)).toBe(42 + 29 * 12 + 24);
    expect(cardHeight(t, true)).toBe(42 + 29 * 15);
  });
});

describe("position precedence", () => {
  const p = (x: number) => ({ x, y: x });
  const all: PositionSources = {
    dragged: { T: p(1) },
    pins: { T: p(2), U: p(2) },
    saved: { T: p(3), U: p(3), V: p(3) },
    layout: { T: p(4), U: p(4), V: p(4), W: p(4) },
    grid: { T: p(5), U: p(5), V: p(5), W: p(5), X: p(5) },
  };
  it.each([
    ["T", 1],
    ["U", 2],
    ["V", 3],
    ["W", 4],
    ["X", 5],
  ])("%s stands at its first known position", (id, x) => {
    expect(finalPosition(id, all).x).toBe(x);
  });
  it("falls to the grid while the layout has not answered", () => {
    expect(finalPosition("W", { ...all, layout: null }).x).toBe(5);
  });
});

class MemoryStorage implements Storage {
  private map = new Map<string, string>();
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
}

describe("saved arrangements", () => {
  it("keys ignore pin lines", () => {
    expect(arrangementKey("erDiagram\nA\n%% @pos A 1 2")).toBe(arrangementKey("erDiagram\nA"));
    expect(arrangementKey("erDiagram\nA")).toMatch(/^halcyr\.erdpos\.v1\.[0-9a-z]+$/);
  });

  it("keeps the 50 most recent, removing the oldest and unreadable first", () => {
    const s = new MemoryStorage();
    s.setItem("other", "x");
    s.setItem(`${ARRANGEMENT_PREFIX}broken`, "{");
    for (let i = 0; i < 50; i++) s.setItem(`${ARRANGEMENT_PREFIX}${i}`, JSON.stringify({ positions: {}, savedAt: 1000 + i }));
    saveArrangement(s, `${ARRANGEMENT_PREFIX}new`, { A: { x: 1, y: 2 } }, 5000);
    const kept = Array.from({ length: s.length }, (_, i) => s.key(i)!).filter((k) => k.startsWith(ARRANGEMENT_PREFIX));
    expect(kept).toHaveLength(50);
    expect(kept).not.toContain(`${ARRANGEMENT_PREFIX}broken`);
    expect(kept).not.toContain(`${ARRANGEMENT_PREFIX}0`);
    expect(kept).toContain(`${ARRANGEMENT_PREFIX}1`);
    expect(s.getItem("other")).toBe("x");
    expect(loadArrangement(s, `${ARRANGEMENT_PREFIX}new`)).toEqual({ A: { x: 1, y: 2 } });
  });

  it("ignores a storage that refuses writes", () => {
    const s = new MemoryStorage();
    s.setItem = () => {
      throw new Error("quota");
    };
    expect(() => saveArrangement(s, "k", {})).not.toThrow();
  });
});

describe("copy with pins", () => {
  const src = "erDiagram\n  B -- A : x\n%% @pos A 5 5\n\n";
  const model = parseErd(src);
  it("copies an untouched diagram unchanged, pins and all", () => {
    expect(sourceWithPins(src, model, {}, false)).toBe(src);
  });
  it("replaces pins by one rounded line per table, sorted by id", () => {
    const text = sourceWithPins(src, model, { B: { x: 10.4, y: 20.6 }, A: { x: -1.5, y: 0 } }, true);
    expect(text).toBe("erDiagram\n  B -- A : x\n%% @pos A -1 0\n%% @pos B 10 21");
  });
});
