import { describe, expect, it } from "vitest";
import { ItemList } from "./itemList";

type Edit = ["push", number] | ["set", number, number];

/**
 * Applies the edits to the list and to a plain array; keeps versions along the way (every one for
 * short runs, a sample for long ones) with what they held when they were made.
 */
function replay(edits: Edit[]) {
  let list = ItemList.empty<number>();
  const plain: number[] = [];
  const versions: Array<[ItemList<number>, number[]]> = [];
  edits.forEach((edit, i) => {
    if (edit[0] === "push") {
      list = list.push(edit[1]);
      plain.push(edit[1]);
    } else {
      list = list.set(edit[1], edit[2]);
      plain[edit[1]] = edit[2];
    }
    if (edits.length <= 200 || i % 4999 === 0 || i >= edits.length - 5) versions.push([list, plain.slice()]);
  });
  return { list, plain, versions };
}

const pushes = (n: number, from = 0): Edit[] => Array.from({ length: n }, (_, i) => ["push", from + i] as Edit);

describe("ItemList", () => {
  it.each<[string, Edit[]]>([
    ["append to an empty list", pushes(1)],
    ["change the last item", [...pushes(3), ["set", 2, 99]]],
    ["change an earlier item in the last block", [...pushes(20), ["set", 5, 99]]],
    ["fill the last block exactly", pushes(32)],
    ["append past the first block", pushes(33)],
    ["change an item that moved into the tree", [...pushes(70), ["set", 0, -1], ["set", 31, -2], ["set", 32, -3], ["set", 69, -4]]],
    ["grow the tree by a level", [...pushes(1100), ["set", 1023, -1], ["set", 1056, -2], ["set", 5, -3]]],
    ["grow the tree by two levels", [...pushes(33_000), ["set", 32_767, -1], ["set", 1_100, -2], ["set", 32_999, -3]]],
  ])("%s", (_name, edits) => {
    const { list, plain, versions } = replay(edits);
    expect(list.size).toBe(plain.length);
    expect(list.toArray()).toEqual(plain);
    for (const at of [0, 31, 32, 1023, 1024, 1055, 1056, 32_767, 32_768, plain.length - 1]) {
      if (at < plain.length) expect(list.get(at)).toBe(plain[at]);
    }
    // Every earlier version still holds what it held when it was made.
    for (const [version, expected] of versions) expect(version.toArray()).toEqual(expected);
  });

  it("keeps two lines grown from one version apart", () => {
    const base = replay(pushes(40)).list;
    const a = base.push(100).set(39, -1);
    const b = base.set(0, -2).push(200);
    expect(a.toArray().slice(38)).toEqual([38, -1, 100]);
    expect(b.get(0)).toBe(-2);
    expect(b.get(39)).toBe(39);
    expect(b.get(40)).toBe(200);
    expect(base.toArray()).toEqual(Array.from({ length: 40 }, (_, i) => i));
  });

  it("answers nothing outside the list and refuses to change a missing position", () => {
    const list = replay(pushes(3)).list;
    for (const at of [-1, 3, 1.5, NaN]) expect(list.get(at)).toBeUndefined();
    expect(() => list.set(3, 1)).toThrow(RangeError);
    expect(() => ItemList.empty<number>().set(0, 1)).toThrow(RangeError);
    expect(ItemList.empty<number>().toArray()).toEqual([]);
  });
});
