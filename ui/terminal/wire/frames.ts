// Reading a frame of the agent channel: a refused turn first, then an event with its
// sequence number, a control frame, or a raw line (an event without a sequence number).
import { isObj } from "./records";

type Obj = Record<string, unknown>;

export type AgentFrame =
  | { kind: "refused"; reason: string; text: string }
  | { kind: "event"; seq: number; event: Obj }
  | { kind: "control"; frame: Obj & { t: string } }
  | { kind: "raw"; event: unknown };

/** A refused user turn, when the event is one. */
export function refusedTurn(event: unknown): { reason: string; text: string } | null {
  if (!isObj(event) || event.type !== "system" || event.subtype !== "send_refused") return null;
  const reason = typeof event.reason === "string" && event.reason !== "" ? event.reason : "unavailable";
  return { reason, text: typeof event.text === "string" ? event.text : "" };
}

/** A text frame of the agent channel. A raw line that is not JSON reads as an undefined event. */
export function classifyAgentFrame(data: string): AgentFrame {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return { kind: "raw", event: undefined };
  }
  if (isObj(parsed) && parsed.t === "ev" && typeof parsed.seq === "number" && Number.isFinite(parsed.seq)) {
    const event = isObj(parsed.e) ? parsed.e : {};
    const refused = refusedTurn(event);
    return refused ? { kind: "refused", ...refused } : { kind: "event", seq: parsed.seq, event };
  }
  if (isObj(parsed) && typeof parsed.t === "string") return { kind: "control", frame: parsed as Obj & { t: string } };
  const refused = refusedTurn(parsed);
  return refused ? { kind: "refused", ...refused } : { kind: "raw", event: parsed };
}

export type AttachFrame = { kind: "info"; attached: number } | { kind: "exit"; code: number } | { kind: "ignored" };

/** A text frame of the attach channel. */
export function classifyAttachFrame(data: string): AttachFrame {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return { kind: "ignored" };
  }
  if (!isObj(parsed)) return { kind: "ignored" };
  const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  if (parsed.t === "info") return { kind: "info", attached: n(parsed.attached) };
  if (parsed.t === "exit") return { kind: "exit", code: n(parsed.code) };
  return { kind: "ignored" };
}

/** The line written into the terminal when the shell ends. */
export const exitLine = (code: number): string => `\r\n\x1b[38;5;110m[session exited · code ${code}]\x1b[0m\r\n`;
