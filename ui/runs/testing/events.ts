// Building run events and transcripts for tests.
import type { RunEvent, RunEventType } from "../events";
import { applyRunEvent, emptyTranscript, type RunTranscript } from "../transcript";

let nextId = 1;

export function ev(type: RunEventType, data: Record<string, unknown> = {}, id?: number): RunEvent {
  return { type, id: id ?? nextId++, data };
}

export function fold(events: RunEvent[], from: RunTranscript = emptyTranscript): RunTranscript {
  return events.reduce(applyRunEvent, from);
}
