// The attach channel: a raw shell in the session's worktree. Keystrokes go out as bytes, output
// comes back as bytes; the grid size is sent after each open and on every change.
import { ChannelLifecycle, type ChannelState, type SocketFactory } from "./channel";
import { channelProtocols, channelUrl } from "./channelUrl";
import { classifyAttachFrame, exitLine } from "./frames";

export interface TerminalSink {
  write: (data: Uint8Array | string) => void;
  /** Clears the emulator before the output of a new connection arrives. */
  reset: () => void;
}

export interface AttachChannelHandlers {
  onState: (state: ChannelState) => void;
  onAttached: (count: number) => void;
  onExit: (code: number) => void;
}

export interface AttachChannelOptions {
  base: string;
  slug: string;
  workspaceId: string | null;
  token: () => string | null;
  socketFactory?: SocketFactory;
}

export interface GridSize {
  rows: number;
  cols: number;
}

export class AttachChannel {
  private readonly life: ChannelLifecycle;
  private exited = false;
  private size: GridSize | null = null;
  private sink: TerminalSink | null = null;
  private readonly encoder = new TextEncoder();

  constructor(
    options: AttachChannelOptions,
    private readonly handlers: AttachChannelHandlers,
  ) {
    this.life = new ChannelLifecycle({
      url: () => channelUrl(options.base, "attach", { slug: options.slug, workspaceId: options.workspaceId }),
      protocols: () => channelProtocols(options.token()),
      onState: handlers.onState,
      onOpen: (first) => {
        this.exited = false;
        if (!first) this.sink?.reset();
        this.sendSize();
      },
      onMessage: (data) => this.receive(data),
      finished: () => this.exited,
      binaryType: "arraybuffer",
      socketFactory: options.socketFactory,
    });
  }

  get state(): ChannelState | null {
    return this.life.current;
  }

  /** Where the output goes; output before a sink is attached is dropped. */
  setSink(sink: TerminalSink | null): void {
    this.sink = sink;
  }

  connect(): void {
    this.life.connect();
  }

  reconnect(): void {
    this.exited = false;
    this.life.reconnect();
  }

  teardown(): void {
    this.life.teardown();
  }

  /** Keystrokes or text, as UTF-8 bytes; false when the channel is not open or the shell ended. */
  input(text: string): boolean {
    return !this.exited && this.life.send(this.encoder.encode(text));
  }

  /** Remembers the grid size and sends it when it changed. */
  resize(size: GridSize): void {
    const same = this.size && this.size.rows === size.rows && this.size.cols === size.cols;
    this.size = size;
    if (!same) this.sendSize();
  }

  private sendSize(): void {
    if (this.size) this.life.send(JSON.stringify({ t: "resize", rows: this.size.rows, cols: this.size.cols }));
  }

  private receive(data: unknown): void {
    if (Object.prototype.toString.call(data) === "[object ArrayBuffer]") return this.sink?.write(new Uint8Array(data as ArrayBuffer));
    if (ArrayBuffer.isView(data)) return this.sink?.write(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    if (typeof data !== "string") return;
    const frame = classifyAttachFrame(data);
    if (frame.kind === "info") this.handlers.onAttached(frame.attached);
    else if (frame.kind === "exit") {
      this.exited = true;
      this.sink?.write(exitLine(frame.code));
      this.life.reportFromFrame("exited");
      this.handlers.onExit(frame.code);
    }
  }
}
