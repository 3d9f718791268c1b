// The keys of a growing list, recorded once and shared by all its versions. Items are only ever
// appended and never move, so a key's position never changes: a version of length n sees exactly
// the entries below n. Appending after a version whose log another version already extended forks
// a copy of the shared part, so versions never see each other's keys.

export class KeyLog {
  /** Item key to its position. */
  private readonly positions: Map<string, number>;
  /** Stream key to the positions of its segments, ascending. */
  private readonly streams: Map<string, number[]>;

  private constructor(positions: Map<string, number>, streams: Map<string, number[]>) {
    this.positions = positions;
    this.streams = streams;
  }

  static create(): KeyLog {
    return new KeyLog(new Map(), new Map());
  }

  /** Positions recorded so far, along every version that shares this log. */
  get length(): number {
    return this.positions.size;
  }

  position(key: string, length: number): number | undefined {
    const at = this.positions.get(key);
    return at !== undefined && at < length ? at : undefined;
  }

  /** Position of the stream's newest segment below `length`. */
  streamTail(streamKey: string, length: number): number | undefined {
    const segments = this.streams.get(streamKey);
    if (!segments) return undefined;
    for (let i = segments.length - 1; i >= 0; i--) if (segments[i]! < length) return segments[i];
    return undefined;
  }

  *entries(length: number): IterableIterator<[string, number]> {
    for (const entry of this.positions) if (entry[1] < length) yield entry;
  }

  *streamTails(length: number): IterableIterator<[string, number]> {
    for (const streamKey of this.streams.keys()) {
      const at = this.streamTail(streamKey, length);
      if (at !== undefined) yield [streamKey, at];
    }
  }

  /**
   * Records `key` at position `length` (the version's length), and as the newest segment of
   * `streamKey` when given. Returns the log to use from now on: this one, or a fork when another
   * version has already grown this log past `length` or the key is taken.
   */
  append(length: number, key: string, streamKey?: string): KeyLog {
    const own = this.positions.size === length && !this.positions.has(key);
    const log = own ? this : this.fork(length);
    log.positions.set(key, length);
    if (streamKey !== undefined) {
      const segments = log.streams.get(streamKey);
      if (segments) segments.push(length);
      else log.streams.set(streamKey, [length]);
    }
    return log;
  }

  private fork(length: number): KeyLog {
    const positions = new Map(this.entries(length));
    const streams = new Map<string, number[]>();
    for (const [streamKey, segments] of this.streams) {
      const kept = segments.filter((at) => at < length);
      if (kept.length > 0) streams.set(streamKey, kept);
    }
    return new KeyLog(positions, streams);
  }
}

/** The read-only map a version of length n shows: entries of the log below n. */
abstract class PrefixMap<V> implements ReadonlyMap<string, V> {
  abstract get(key: string): V | undefined;
  abstract entries(): MapIterator<[string, V]>;

  has(key: string): boolean {
    return this.get(key) !== undefined;
  }
  get size(): number {
    let n = 0;
    for (const _ of this.entries()) n++;
    return n;
  }
  *keys(): MapIterator<string> {
    for (const [key] of this.entries()) yield key;
  }
  *values(): MapIterator<V> {
    for (const [, value] of this.entries()) yield value;
  }
  forEach(each: (value: V, key: string, map: ReadonlyMap<string, V>) => void): void {
    for (const [key, value] of this.entries()) each(value, key, this);
  }
  [Symbol.iterator](): MapIterator<[string, V]> {
    return this.entries();
  }
}

/** Item key to position, as a version of length `length` sees it. */
export class PositionView extends PrefixMap<number> {
  constructor(
    private readonly log: KeyLog,
    private readonly length: number,
  ) {
    super();
  }
  get(key: string): number | undefined {
    return this.log.position(key, this.length);
  }
  override get size(): number {
    return this.length;
  }
  *entries(): MapIterator<[string, number]> {
    yield* this.log.entries(this.length);
  }
}

/** Stream key to the key of the item that receives its text, as a version of length `length` sees it. */
export class StreamTailView extends PrefixMap<string> {
  constructor(
    private readonly log: KeyLog,
    private readonly length: number,
    private readonly keyAt: (position: number) => string,
  ) {
    super();
  }
  get(streamKey: string): string | undefined {
    const at = this.log.streamTail(streamKey, this.length);
    return at === undefined ? undefined : this.keyAt(at);
  }
  *entries(): MapIterator<[string, string]> {
    for (const [streamKey, at] of this.log.streamTails(this.length)) yield [streamKey, this.keyAt(at)];
  }
}
