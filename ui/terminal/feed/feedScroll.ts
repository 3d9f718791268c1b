// When the feed follows its end: pinned at the start, unpinned by the operator reading back,
// pinned again on returning near the end.

export const END_SLACK_PX = 40;
export const JUMP_FROM_PX = 720;

export const atEnd = (el: { scrollTop: number; scrollHeight: number; clientHeight: number }) => el.scrollHeight - el.clientHeight - el.scrollTop <= END_SLACK_PX;

export const awayFromEnd = (el: { scrollTop: number; scrollHeight: number; clientHeight: number }) => el.scrollHeight - el.clientHeight - el.scrollTop;

/** Whether a scroll from `from` to `to` keeps the feed pinned: up by more than 2 px unpins, near the end pins. */
export function pinnedAfterScroll(pinned: boolean, from: number, to: number, nearEnd: boolean): boolean {
  if (nearEnd) return true;
  if (from - to > 2) return false;
  return pinned;
}

/** Keys that read back through the feed. */
export const UNPIN_KEYS = new Set(["PageUp", "ArrowUp", "Home"]);

/** The jump button's count of new turns and answers. */
export const newCountText = (n: number) => (n > 99 ? "99+" : String(n));
