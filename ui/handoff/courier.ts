// The Context Courier's staged timeline: which log line, parcel item and step each moment
// brings, and how long a delivered answer waits before it is shown.
import { plural, type BuiltPacket, type Fragment } from "./packet";

export type CourierStep = 0 | 1 | 2 | 3 | 4;

export const COURIER_STEPS: Record<CourierStep, { label: string; percent: number }> = {
  0: { label: "Gathering…", percent: 0 },
  1: { label: "Packing…", percent: 25 },
  2: { label: "Addressing…", percent: 50 },
  3: { label: "In transit…", percent: 75 },
  4: { label: "Delivered", percent: 100 },
};

export type LogMark = "working" | "▸" | "✓" | "↳" | "!";

export interface LogLine {
  mark: LogMark;
  text: string;
}

/** One moment of the timeline, `delay` ms after the one before. */
export interface CourierEvent {
  delay: number;
  line: LogLine;
  /** The working line goes when this one comes. */
  replacesWorking?: boolean;
  /** A fragment joins the parcel. */
  packs?: Fragment;
  step?: CourierStep;
  /** The beam shows and the packet is sent. */
  send?: boolean;
}

export function courierEvents(packet: BuiltPacket, recipientName: string): CourierEvent[] {
  const k = packet.fragments.length;
  return [
    { delay: 0, line: { mark: "working", text: `Reading your brief · active chat ${plural(packet.messageCount, "message")} · ${plural(k, "fragment")}…` } },
    { delay: 950, line: { mark: "▸", text: `Understood: “${packet.summary}” · assembled ${k} relevant ${k === 1 ? "fragment" : "fragments"}.` }, replacesWorking: true },
    ...packet.fragments.map((f) => ({
      delay: 560,
      line: { mark: "✓" as const, text: `Packed ${f.name} · ${f.source} ${Math.round(f.relevance * 100)}%` },
      packs: f,
    })),
    { delay: 480, line: { mark: "↳", text: "Skipped unrelated local UI state · only seedable context is sent." } },
    { delay: 680, line: { mark: "▸", text: `Compacting ${plural(k, "fragment")} into seed body…` }, step: 1 },
    { delay: 880, line: { mark: "▸", text: `Addressing to ${recipientName} · principal ${packet.recipientPrincipal}` }, step: 2 },
    { delay: 780, line: { mark: "▸", text: `Persisting packet in ctx-handoff and beaming to ${recipientName}…` }, step: 3, send: true },
  ];
}

export const MIN_TRANSIT_MS = 1950;
export const MIN_AFTER_ANSWER_MS = 250;
export const CLOSE_AFTER_DELIVERY_MS = 2400;

/** How long to wait after the answer came `elapsed` ms after the request started. */
export function deliveryWait(elapsed: number): number {
  return Math.max(MIN_TRANSIT_MS - elapsed, MIN_AFTER_ANSWER_MS);
}
