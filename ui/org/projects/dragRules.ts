// Filing an epic by dragging it onto a capability: when a press becomes a drag, which capability
// is under the pointer, where the gap opens, and whether a release files anything.

/** A press becomes a drag after this much vertical movement. */
export const LIFT_PX = 7;
/** A click this soon after a drag ends does not toggle the epic. */
export const CLICK_GUARD_MS = 90;
/** Slack around a capability block that still counts as over it. */
export const TARGET_SLACK = 6;

export interface CapabilityBox {
  id: string;
  top: number;
  bottom: number;
  /** Vertical middles of the capability's epics (the dragged one left out), in order. */
  epicMiddles: number[];
}

export interface DropTarget {
  capabilityId: string;
  /** The gap opens before the epic at this index (the end when none lies below the pointer). */
  gapIndex: number;
}

export const isLift = (dy: number): boolean => Math.abs(dy) > LIFT_PX;

/** Keeps the dragged epic inside the list: its offset so that its box stays within [min, max]. */
export function clampOffset(dy: number, top: number, bottom: number, min: number, max: number): number {
  return Math.max(min - top, Math.min(max - bottom, dy));
}

export function dropTarget(boxes: readonly CapabilityBox[], y: number): DropTarget | null {
  const box = boxes.find((b) => y >= b.top - TARGET_SLACK && y <= b.bottom + TARGET_SLACK);
  if (!box) return null;
  const below = box.epicMiddles.findIndex((m) => m > y);
  return { capabilityId: box.id, gapIndex: below < 0 ? box.epicMiddles.length : below };
}

/** A release files the epic only over a capability other than its own. */
export function filesTo(current: string | null | undefined, target: DropTarget | null): string | null {
  return target && target.capabilityId !== (current ?? "") ? target.capabilityId : null;
}
