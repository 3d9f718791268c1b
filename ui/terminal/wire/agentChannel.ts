// The agent channel: the engine's events of one session, replayed after the resume cursor and
// then live. Each stored event is applied once; refused turns are handed over, never applied.
import { ChannelLifecycle, type ChannelState, type SocketFactory } from "./channel";
import { channelProtocols, channelUrl } from "./channelUrl";
import { classifyAgentFrame } from "./frames";
import type { RouteDecision } from "../feed/feedItems";

type Obj = Record<string, unknown>;

export interface AgentChannelHandlers {
  onState: (state: ChannelState) => void;
  /** A stored event, newer than every one applied before. */
  onEvent: (seq: number, event: Obj) => void;
  /** An event without a sequence number (undefined when the line was not JSON). */
  onRaw: (event: unknown) => void;
  onControl: (frame: Obj & { t: string }) => void;
  /** The service refused a user turn while the engine restarts. */
  onRefused: (reason: string, text: string) => void;
}

export interface AgentChannelOptions {
  base: string;
  slug: string;
  workspaceId: string | null;
  token: () => string | null;
  /** The resume cursor to start from (0 for the full history). */
  afterSeq: number;
  socketFactory?: SocketFactory;
}

export class AgentChannel {
  private cursor: number;
  private readonly life: ChannelLifecycle;

  constructor(
    options: AgentChannelOptions,
    private readonly handlers: AgentChannelHandlers,
  ) {
    this.cursor = Math.max(0, options.afterSeq);
    this.life = new ChannelLifecycle({
      url: () => channelUrl(options.base, "agent", { slug: options.slug, workspaceId: options.workspaceId, afterSeq: this.cursor }),
      protocols: () => channelProtocols(options.token()),
      onState: handlers.onState,
      onMessage: (data) => this.receive(data),
      socketFactory: options.socketFactory,
    });
  }

  /** The last applied `seq`: a reconnect replays only what came after it. */
  get lastSeq(): number {
    return this.cursor;
  }

  get state(): ChannelState | null {
    return this.life.current;
  }

  /** Connects replaying after `afterSeq` (the start of a window) instead of the given cursor. */
  connect(afterSeq?: number): void {
    if (afterSeq !== undefined && this.life.current === null) this.cursor = Math.max(0, afterSeq);
    this.life.connect();
  }

  reconnect(): void {
    this.life.reconnect();
  }

  teardown(): void {
    this.life.teardown();
  }

  sendTurn(text: string): boolean {
    return this.life.send(JSON.stringify({ t: "user", text }));
  }

  interrupt(): boolean {
    return this.life.send(JSON.stringify({ t: "interrupt" }));
  }

  decideRoute(routeId: string, decision: RouteDecision): boolean {
    return this.life.send(JSON.stringify({ t: "route_decision", route_id: routeId, decision }));
  }

  private receive(data: unknown): void {
    if (typeof data !== "string") return;
    const frame = classifyAgentFrame(data);
    switch (frame.kind) {
      case "refused":
        return this.handlers.onRefused(frame.reason, frame.text);
      case "event":
        if (frame.seq <= this.cursor) return;
        this.cursor = frame.seq;
        return this.handlers.onEvent(frame.seq, frame.event);
      case "control":
        return this.handlers.onControl(frame.frame);
      case "raw":
        return this.handlers.onRaw(frame.event);
    }
  }
}
