// An immutable list that shares structure between versions: a 32-way tree of full blocks plus a
// separate last block. Changing the last item or appending copies at most 32 slots; changing an
// earlier item copies one path of the tree. Older versions never see later changes.

const BITS = 5;
const WIDTH = 1 << BITS;
const MASK = WIDTH - 1;

/** A tree node: at level 0 a block of items, above it a block of child nodes. */
type Node = readonly unknown[];

function newPath(level: number, leaf: Node): Node {
  return level === 0 ? leaf : [newPath(level - BITS, leaf)];
}

function setIn(level: number, node: Node, at: number, value: unknown): Node {
  const copy = node.slice();
  if (level === 0) copy[at & MASK] = value;
  else {
    const slot = (at >>> level) & MASK;
    copy[slot] = setIn(level - BITS, node[slot] as Node, at, value);
  }
  return copy;
}

function collect(level: number, node: Node, out: unknown[]): void {
  if (level === 0) {
    for (const item of node) out.push(item);
    return;
  }
  for (const child of node) collect(level - BITS, child as Node, out);
}

export class ItemList<T> {
  static readonly EMPTY: ItemList<never> = new ItemList<never>(0, BITS, [], []);

  private constructor(
    readonly size: number,
    /** Bit shift of the root's level. */
    private readonly shift: number,
    private readonly root: Node,
    /** The last 1 to 32 items (none when the list is empty). */
    private readonly last: readonly T[],
  ) {}

  static empty<T>(): ItemList<T> {
    return ItemList.EMPTY;
  }

  /** Position of the first item held in `last`. */
  private get lastStart(): number {
    return this.size - this.last.length;
  }

  get(at: number): T | undefined {
    if (!Number.isInteger(at) || at < 0 || at >= this.size) return undefined;
    if (at >= this.lastStart) return this.last[at - this.lastStart];
    let node = this.root;
    for (let level = this.shift; level > 0; level -= BITS) node = node[(at >>> level) & MASK] as Node;
    return node[at & MASK] as T;
  }

  /** A list with `value` at `at`; `at` must lie within the list. */
  set(at: number, value: T): ItemList<T> {
    if (!Number.isInteger(at) || at < 0 || at >= this.size) throw new RangeError(`no item at ${at} in a list of ${this.size}`);
    if (at >= this.lastStart) {
      const last = this.last.slice();
      last[at - this.lastStart] = value;
      return new ItemList(this.size, this.shift, this.root, last);
    }
    return new ItemList(this.size, this.shift, setIn(this.shift, this.root, at, value), this.last);
  }

  push(value: T): ItemList<T> {
    if (this.last.length < WIDTH) return new ItemList(this.size + 1, this.shift, this.root, [...this.last, value]);
    // The last block is full: it moves into the tree, growing the tree by a level when the root is full.
    const full = this.last as Node;
    if (this.size >>> BITS > 1 << this.shift) {
      return new ItemList(this.size + 1, this.shift + BITS, [this.root, newPath(this.shift, full)], [value]);
    }
    return new ItemList(this.size + 1, this.shift, this.pushBlock(this.shift, this.root, full), [value]);
  }

  private pushBlock(level: number, parent: Node, block: Node): Node {
    const copy = parent.slice();
    const slot = ((this.size - 1) >>> level) & MASK;
    if (level === BITS) copy[slot] = block;
    else {
      const child = parent[slot] as Node | undefined;
      copy[slot] = child === undefined ? newPath(level - BITS, block) : this.pushBlock(level - BITS, child, block);
    }
    return copy;
  }

  toArray(): T[] {
    const out: unknown[] = [];
    collect(this.shift, this.root, out);
    for (const item of this.last) out.push(item);
    return out as T[];
  }
}
