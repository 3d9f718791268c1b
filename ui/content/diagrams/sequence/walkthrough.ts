/** The walkthrough through a sequence's steps, and which participants and messages are in focus. */

export interface Walk {
  active: boolean;
  current: number | null;
  playing: boolean;
}

export const WALK_START: Walk = { active: false, current: null, playing: false };
export const PLAY_INTERVAL_MS = 1700;

export type WalkAction = { type: "goTo"; step: number } | { type: "play" } | { type: "pause" } | { type: "tick" };

export function walkReducer(steps: number, walk: Walk, action: WalkAction): Walk {
  if (steps === 0) return walk;
  const last = steps - 1;
  switch (action.type) {
    case "goTo":
      return { active: true, playing: false, current: Math.min(last, Math.max(0, action.step)) };
    case "play": {
      const current = walk.current === null || walk.current >= last ? 0 : walk.current + 1;
      return { active: true, playing: current < last, current };
    }
    case "pause":
      return { ...walk, playing: false };
    case "tick": {
      if (!walk.playing) return walk;
      const current = Math.min(last, (walk.current ?? -1) + 1);
      return { ...walk, current, playing: current < last };
    }
  }
}

export function focusOf(
  walk: Walk,
  stepParticipants: ReadonlyArray<readonly number[]>,
  pinned: number | null,
  hovered: readonly number[],
): number[] {
  if (walk.active && walk.current !== null) return [...(stepParticipants[walk.current] ?? [])];
  if (pinned !== null) return [pinned];
  return [...hovered];
}

export type Emphasis = "on" | "dim" | "plain";

export function messageEmphasis(involved: readonly number[], focus: readonly number[]): Emphasis {
  if (focus.length === 0) return "plain";
  const touches = involved.some((p) => focus.includes(p));
  if (!touches) return "dim";
  if (focus.length === 1) return "on";
  if (focus.length <= 2 && involved.every((p) => focus.includes(p))) return "on";
  return "plain";
}
