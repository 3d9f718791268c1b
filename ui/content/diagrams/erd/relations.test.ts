import { describe, expect, it } from "vitest";
import { parseErd, type Relation, type Table } from "./model";
import { attachRows, relationCurve, relationLabel, relationTip } from "./relations";

const model = parseErd(`erDiagram
ORDER {
  int id PK
  int shop_id FK
  int customer_id FK
}
CUSTOMER {
  string name
  int id PK
}
ORDER }o--|| CUSTOMER : customer_id placed by
ORDER }o..|| CUSTOMER : whatever
ORDER ||--|| NOTE : ""
`);
const [order, customer, note] = model.tables as [Table, Table, Table];

describe("relation attachment", () => {
  it.each([
    [0, { fromRow: 2, toRow: 1 }],
    [1, { fromRow: 1, toRow: 1 }],
    [2, { fromRow: 1, toRow: null }],
  ])("relation %i attaches at %j", (i, want) => {
    const r = model.relations[i]!;
    expect(attachRows(model.tables.find((t) => t.id === r.from)!, model.tables.find((t) => t.id === r.to)!, r, false, false)).toEqual(want);
  });

  it("tells cardinality, soft links and unmatched columns in the tip", () => {
    const [a, b, c] = model.relations as [Relation, Relation, Relation];
    expect(relationTip(order, customer, a, { fromRow: 2, toRow: 1 })).toBe("ORDER.customer_id → CUSTOMER.id · many to one");
    expect(relationTip(order, customer, b, { fromRow: null, toRow: null })).toBe("ORDER.whatever → CUSTOMER.id · soft link");
    expect(relationTip(order, note, c, { fromRow: 1, toRow: null })).toBe("ORDER.shop_id → NOTE.id · one to one");
    expect(relationLabel(c)).toBe("1:1");
    expect(relationLabel(a)).toBe("customer_id placed by");
  });
});

describe("relation curves", () => {
  it("leaves the facing side with control points at least 34 out", () => {
    expect(relationCurve({ x: 0, y: 0 }, { x: 300, y: 0 }, 10, 20).path).toBe("M246,10 C280,10 266,20 300,20");
    const back = relationCurve({ x: 600, y: 0 }, { x: 0, y: 0 }, 10, 20);
    expect(back.start.x).toBe(600);
    expect(back.end.x).toBe(246);
    expect(back.side).toBe(-1);
  });
});
