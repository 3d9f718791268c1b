// The run event vocabulary and the rule that turns a stream block into an accepted event.
import { SseBlockSplitter, parseSseBlock, type SseBlock } from "./sseBlocks";

export const RUN_EVENT_TYPES = [
  "step.started",
  "step.output",
  "step.completed",
  "step.blocked",
  "conv.user",
  "conv.delta",
  "conv.done",
  "tool.use",
  "tool.result",
  "access.sandbox.applied",
  "access.tool.audit",
  "run.paused",
  "run.paused_for_approval",
  "run.cancelled",
  "run.completed",
  "run.failed",
] as const;

export type RunEventType = (typeof RUN_EVENT_TYPES)[number];

export interface RunEvent {
  type: RunEventType;
  /** The event's sequence number within the run. */
  id: number;
  data: unknown;
}

const KNOWN = new Set<string>(RUN_EVENT_TYPES);

/** The run caches an event type refreshes on receipt. */
export function invalidationsFor(type: RunEventType): Array<"detail" | "trace"> {
  switch (type) {
    case "step.completed":
    case "run.completed":
    case "run.failed":
      return ["detail", "trace"];
    case "step.started":
    case "step.blocked":
    case "run.paused":
    case "run.paused_for_approval":
    case "run.cancelled":
      return ["detail"];
    default:
      return [];
  }
}

/**
 * A block becomes an event when its name is one of the vocabulary, its data parses as JSON and its
 * id is a finite number. An empty id field is a missing id. Anything else is dropped.
 */
export function acceptBlock(block: SseBlock): RunEvent | null {
  if (block.event === undefined || !KNOWN.has(block.event)) return null;
  if (block.data === undefined || block.id === undefined || block.id.trim() === "") return null;
  const id = Number(block.id);
  if (!Number.isFinite(id)) return null;
  let data: unknown;
  try {
    data = JSON.parse(block.data);
  } catch {
    return null;
  }
  return { type: block.event as RunEventType, id, data };
}

/** Bytes of an event stream in, accepted events out: UTF-8 decoded incrementally, then framed. */
export class RunEventDecoder {
  private readonly decoder = new TextDecoder("utf-8");
  private readonly splitter = new SseBlockSplitter();

  push(bytes: Uint8Array): RunEvent[] {
    return this.accept(this.splitter.push(this.decoder.decode(bytes, { stream: true })));
  }

  end(): RunEvent[] {
    const tail = this.decoder.decode();
    return this.accept([...this.splitter.push(tail), ...this.splitter.end()]);
  }

  private accept(blocks: string[]): RunEvent[] {
    const out: RunEvent[] = [];
    for (const block of blocks) {
      const event = acceptBlock(parseSseBlock(block));
      if (event) out.push(event);
    }
    return out;
  }
}
