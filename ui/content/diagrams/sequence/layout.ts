import type { SequenceModel } from "./model";

export const LIFELINE_TOP = 64;
export const FIRST_ROW = 110;
export const FIRST_X = 108;

export interface Step {
  kind: "message" | "note";
  row: number;
  y: number;
  participants: number[];
  text: string;
  /** For messages: number, ends and style. */
  number?: number;
  from?: number;
  to?: number;
  dashed?: boolean;
  self?: boolean;
  /** For notes: the box. */
  box?: { x: number; y: number; width: number; height: number };
}
export interface Frame {
  keyword: string;
  caption: string;
  depth: number;
  box: { x: number; y: number; width: number; height: number };
  dividers: Array<{ y: number; caption: string }>;
}
export interface Bar {
  participant: number;
  top: number;
  bottom: number;
}
export interface SequenceLayout {
  pitch: number;
  xs: number[];
  steps: Step[];
  frames: Frame[];
  bars: Bar[];
  lifelineTop: number;
  lifelineBottom: number;
  width: number;
  height: number;
}

interface OpenFrame {
  keyword: string;
  caption: string;
  hidden: boolean;
  top: number;
  depth: number;
  min: number;
  max: number;
  messages: number;
  dividers: Array<{ y: number; caption: string }>;
}

export function sequencePitch(model: SequenceModel): number {
  let pitch = 192;
  for (const r of model.rows) {
    if (r.kind !== "message" || r.from === r.to) continue;
    pitch = Math.max(pitch, (r.text.length * 6.4 + 56) / Math.abs(r.to - r.from));
  }
  return Math.min(400, pitch);
}

export function layoutSequence(model: SequenceModel): SequenceLayout {
  const pitch = sequencePitch(model);
  const xs = model.participants.map((_, i) => FIRST_X + i * pitch);
  const steps: Step[] = [];
  const frames: Frame[] = [];
  const bars: Bar[] = [];
  const openBars: Array<{ participant: number; top: number; bottom: number | null }> = [];
  const stack: OpenFrame[] = [];
  let y = FIRST_ROW;
  let lastMessageY = FIRST_ROW;
  let right = 0;
  let number = 0;
  const startBar = (p: number) => openBars.push({ participant: p, top: lastMessageY, bottom: null });
  const endBar = (p: number) => {
    for (let i = openBars.length - 1; i >= 0; i--) {
      if (openBars[i]!.participant === p && openBars[i]!.bottom === null) {
        openBars[i]!.bottom = lastMessageY;
        return;
      }
    }
  };
  model.rows.forEach((row, index) => {
    switch (row.kind) {
      case "frameStart": {
        const depth = stack.filter((f) => !f.hidden).length;
        stack.push({ ...row, top: y - 14, depth, min: Infinity, max: -Infinity, messages: 0, dividers: [] });
        if (!row.hidden) y += 14;
        break;
      }
      case "divider": {
        const inner = stack[stack.length - 1];
        if (inner && !inner.hidden) {
          inner.dividers.push({ y: y - 6, caption: row.caption });
          y += 18;
        }
        break;
      }
      case "frameEnd": {
        const f = stack.pop();
        if (f && !f.hidden) {
          if (f.messages > 0) {
            const x = xs[f.min]! - 56 + f.depth * 10;
            const x2 = xs[f.max]! + 76 - f.depth * 10;
            frames.push({
              keyword: f.keyword,
              caption: f.caption,
              depth: f.depth,
              box: { x, y: f.top, width: x2 - x, height: y - 6 - f.top },
              dividers: f.dividers,
            });
            right = Math.max(right, x2);
          }
          y += 18;
        }
        break;
      }
      case "note": {
        const ps = row.participants;
        const lo = Math.min(...ps.map((p) => xs[p]!));
        const hi = Math.max(...ps.map((p) => xs[p]!));
        const half = Math.max((hi - lo) / 2 + 70, (row.text.length * 5.8) / 2 + 14);
        const cx = (lo + hi) / 2;
        steps.push({
          kind: "note",
          row: index,
          y,
          participants: [...new Set(ps)],
          text: row.text,
          box: { x: cx - half, y, width: half * 2, height: 22 },
        });
        right = Math.max(right, cx + half);
        y += 40;
        break;
      }
      case "barStart":
        startBar(row.participant);
        break;
      case "barEnd":
        endBar(row.participant);
        break;
      case "message": {
        number++;
        for (const f of stack) {
          if (f.hidden) continue;
          f.min = Math.min(f.min, row.from, row.to);
          f.max = Math.max(f.max, row.from, row.to);
          f.messages++;
        }
        const self = row.from === row.to;
        steps.push({
          kind: "message",
          row: index,
          y,
          participants: self ? [row.from] : [row.from, row.to],
          text: row.text,
          number,
          from: row.from,
          to: row.to,
          dashed: row.dashed,
          self,
        });
        if (self) right = Math.max(right, xs[row.from]! + 66 + row.text.length * 6.4);
        lastMessageY = y;
        if (row.activate) startBar(row.to);
        if (row.deactivate) endBar(row.from);
        y += self ? 58 : 46;
        break;
      }
    }
  });
  const lifelineBottom = y + 6;
  for (const b of openBars) bars.push({ participant: b.participant, top: b.top, bottom: b.bottom ?? lifelineBottom - 16 });
  const last = xs.length > 0 ? xs[xs.length - 1]! : FIRST_X;
  const width = Math.max(right + 28, last + 80 + 28);
  return { pitch, xs, steps, frames, bars, lifelineTop: LIFELINE_TOP, lifelineBottom, width, height: lifelineBottom + 76 };
}
