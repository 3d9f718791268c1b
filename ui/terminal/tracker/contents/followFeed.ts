// The contents follow the feed as the operator scrolls it: the active node becomes the one the
// turn near the top of the feed belongs to. A scroll the operator did not start (the feed
// following new output) gives the running node back.
import { flatten, type ContentsNode } from "./contentsTree";

/** A wheel, touch or press in the feed makes the scrolls within this time the operator's. */
export const FEED_INPUT_MS = 1200;
/** After a choice in the contents, the feed's scrolls (the jump itself) leave the choice alone. */
export const CHOICE_QUIET_MS = 900;
/** The reading line, as a share of the feed's visible height from its top. */
export const READING_LINE = 0.35;

export interface TurnTop {
  /** The feed item of the user turn. */
  item: string;
  seq: number | null;
  /** Its top, from the top of the feed's visible area. */
  top: number;
}

export interface FeedScroll {
  /** The feed's user turns in feed order. */
  turns: readonly TurnTop[];
  /** The feed's visible height. */
  height: number;
  now: number;
  /** The last wheel, touch or press in the feed. */
  lastInput: number | null;
  /** The last choice in the contents. */
  lastChoice: number | null;
  /** The pointer rests on the side panel. */
  pointerOnPanel: boolean;
}

export type Follow = { kind: "keep" } | { kind: "follow"; node: string } | { kind: "drop" };

const within = (since: number | null, now: number, ms: number) => since !== null && now - since >= 0 && now - since <= ms;

/** What one scroll of the feed does to the active node. */
export function followFeed(nodes: readonly ContentsNode[], s: FeedScroll): Follow {
  // The operator is using the contents: a choice's own jump, or the pointer on the panel.
  if (s.pointerOnPanel || within(s.lastChoice, s.now, CHOICE_QUIET_MS)) return { kind: "keep" };
  if (!within(s.lastInput, s.now, FEED_INPUT_MS)) return { kind: "drop" };
  const turn = s.turns.findLast((t) => t.top < READING_LINE * s.height);
  if (!turn) return { kind: "keep" };
  const all = flatten(nodes).map((p) => p.node);
  const target = turn.seq;
  const node = (target !== null ? all.findLast((n) => n.seq !== null && n.seq <= target) : undefined) ?? all.find((n) => n.kind === "turn" && n.jump === turn.item);
  return node ? { kind: "follow", node: node.id } : { kind: "keep" };
}
