// The life of one terminal channel socket: connect, heartbeat, bounded reconnection with
// backoff, the final close codes, manual reconnect and teardown. Both channels share it.
import { protocolsValid } from "./channelUrl";

export type ChannelState = "connecting" | "open" | "reconnecting" | "disconnected" | "unauthorized" | "gone" | "closed" | "exited";

export const STATE_WORDS: Readonly<Record<ChannelState, string>> = {
  connecting: "connecting",
  open: "connected",
  reconnecting: "reconnecting",
  disconnected: "disconnected",
  unauthorized: "unauthorized",
  gone: "session gone",
  closed: "closed",
  exited: "terminal exited",
};

export const stateWords = (state: ChannelState | null | undefined): string => (state ? STATE_WORDS[state] : "detached");

export const PING_MS = 25_000;
export const MAX_RETRIES = 6;
export const CLOSE_UNAUTHORIZED = 4401;
export const CLOSE_GONE = 4404;

/** The wait before retry number n + 1 (n retries made so far). */
export const backoffMs = (n: number): number => Math.min(500 * 2 ** n, 10_000);

/** What a channel needs of a WebSocket. */
export interface SocketLike {
  readonly readyState: number;
  binaryType: BinaryType;
  onopen: ((ev: Event) => unknown) | null;
  onclose: ((ev: CloseEvent) => unknown) | null;
  onmessage: ((ev: MessageEvent) => unknown) | null;
  onerror: ((ev: Event) => unknown) | null;
  send(data: string | ArrayBufferLike | ArrayBufferView): void;
  close(code?: number, reason?: string): void;
}

export type SocketFactory = (url: string, protocols: string[]) => SocketLike;

export const browserSocket: SocketFactory = (url, protocols) => new WebSocket(url, protocols);

const OPEN = 1;
const CONNECTING = 0;

export interface ChannelHooks {
  /** Built again for every attempt: the address may carry a newer cursor. */
  url: () => string;
  protocols: () => string[];
  onState: (state: ChannelState) => void;
  /** The socket opened; `first` is false on every later open of this channel. */
  onOpen?: (first: boolean) => void;
  onMessage: (data: unknown) => void;
  /** Whether a close of the socket should end the channel without retrying (the shell exited). */
  finished?: () => boolean;
  binaryType?: BinaryType;
  socketFactory?: SocketFactory;
}

export class ChannelLifecycle {
  private socket: SocketLike | null = null;
  private retries = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private opened = false;
  private done = false;
  private state: ChannelState | null = null;

  constructor(private readonly hooks: ChannelHooks) {}

  get current(): ChannelState | null {
    return this.state;
  }

  /** Opens the socket; the first attempt reports "connecting", later ones "reconnecting". */
  connect(): void {
    if (this.done) return;
    this.report(this.retries === 0 ? "connecting" : "reconnecting");
    const protocols = this.hooks.protocols();
    if (!protocolsValid(protocols)) {
      // A token the browser cannot offer would be refused the same way on every attempt.
      this.report("unauthorized");
      return;
    }
    let socket: SocketLike;
    try {
      socket = (this.hooks.socketFactory ?? browserSocket)(this.hooks.url(), protocols);
    } catch {
      this.closed(0);
      return;
    }
    socket.binaryType = this.hooks.binaryType ?? "blob";
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.retries = 0;
      this.report("open");
      this.pingTimer = setInterval(() => this.send(JSON.stringify({ t: "ping" })), PING_MS);
      const first = !this.opened;
      this.opened = true;
      this.hooks.onOpen?.(first);
    };
    socket.onmessage = (ev) => {
      if (this.socket === socket) this.hooks.onMessage(ev.data);
    };
    socket.onclose = (ev) => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.closed(ev.code);
    };
    socket.onerror = () => undefined;
  }

  /** Cancels any pending retry, counts from zero again and connects at once. */
  reconnect(): void {
    if (this.done) return;
    this.clearTimers();
    this.dropSocket();
    this.retries = 0;
    this.connect();
  }

  /** The view went away: stop everything and report "closed". */
  teardown(): void {
    if (this.done) return;
    this.done = true;
    this.clearTimers();
    this.dropSocket();
    this.report("closed");
  }

  /** Sends while the socket is open; false otherwise. */
  send(data: string | ArrayBufferLike | ArrayBufferView): boolean {
    const socket = this.socket;
    if (!socket || socket.readyState !== OPEN) return false;
    try {
      socket.send(data);
      return true;
    } catch {
      return false;
    }
  }

  /** Reports a state that comes from a frame (the shell exited). */
  reportFromFrame(state: ChannelState): void {
    this.report(state);
  }

  private closed(code: number): void {
    this.clearTimers();
    if (this.hooks.finished?.()) return;
    if (code === CLOSE_UNAUTHORIZED) return this.report("unauthorized");
    if (code === CLOSE_GONE) return this.report("gone");
    if (this.retries >= MAX_RETRIES) return this.report("disconnected");
    const wait = backoffMs(this.retries);
    this.report("reconnecting");
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      this.retries += 1;
      this.connect();
    }, wait);
  }

  private dropSocket(): void {
    const socket = this.socket;
    this.socket = null;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
    if (socket.readyState === OPEN || socket.readyState === CONNECTING) {
      try {
        socket.close(1000);
      } catch {
        // Already closing.
      }
    }
  }

  private clearTimers(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.pingTimer = this.retryTimer = null;
  }

  private report(state: ChannelState): void {
    if (this.state === state) return;
    this.state = state;
    this.hooks.onState(state);
  }
}
