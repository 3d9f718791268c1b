// Touch gestures of the narrow frame: the edge swipe that opens the navigation drawer and the
// left swipe that closes it.

export interface TouchPoint {
  x: number;
  y: number;
}

/** How far from the shell's left edge a touch may start and still open the drawer. */
export const EDGE_PX = 28;
/** How far a swipe must travel sideways. */
export const TRAVEL_PX = 56;
/** How much more sideways than up or down a swipe must travel. */
export const SLOPE = 1.5;

function sideways(dx: number, dy: number): boolean {
  return Math.abs(dx) > SLOPE * Math.abs(dy);
}

/** Whether a touch that started at `start` and is now at `now` opens the drawer from the edge. */
export function opensFromEdge(start: TouchPoint, now: TouchPoint, shellLeft = 0): boolean {
  if (start.x - shellLeft > EDGE_PX || start.x < shellLeft) return false;
  const dx = now.x - start.x;
  return dx > TRAVEL_PX && sideways(dx, now.y - start.y);
}

/** Whether a touch on the open drawer is a left swipe that closes it. */
export function closesDrawer(start: TouchPoint, now: TouchPoint): boolean {
  const dx = now.x - start.x;
  return -dx > TRAVEL_PX && sideways(dx, now.y - start.y);
}
