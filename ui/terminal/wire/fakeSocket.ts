// A WebSocket stand-in for tests of the channels: records what was sent and lets a test open,
// message and close it by hand.
import type { SocketFactory, SocketLike } from "./channel";

export class FakeSocket implements SocketLike {
  readyState = 0;
  binaryType: BinaryType = "blob";
  onopen: ((ev: Event) => unknown) | null = null;
  onclose: ((ev: CloseEvent) => unknown) | null = null;
  onmessage: ((ev: MessageEvent) => unknown) | null = null;
  onerror: ((ev: Event) => unknown) | null = null;
  readonly sent: Array<string | Uint8Array> = [];
  closedByClient = false;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {}

  send(data: string | ArrayBufferLike | ArrayBufferView): void {
    if (typeof data === "string") this.sent.push(data);
    else if (ArrayBuffer.isView(data)) this.sent.push(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    else this.sent.push(new Uint8Array(data));
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }

  message(data: unknown): void {
    this.onmessage?.({ data } as MessageEvent);
  }

  /** The service (or the network) closes the socket. */
  drop(code = 1006): void {
    this.readyState = 3;
    this.onclose?.({ code } as CloseEvent);
  }

  /** The text frames sent, parsed. */
  json(): unknown[] {
    return this.sent.filter((s): s is string => typeof s === "string").map((s) => JSON.parse(s) as unknown);
  }
}

/** A factory that keeps every socket it made, newest last. */
export function fakeSockets(): { factory: SocketFactory; made: FakeSocket[]; last: () => FakeSocket } {
  const made: FakeSocket[] = [];
  return {
    made,
    factory: (url, protocols) => {
      const socket = new FakeSocket(url, protocols);
      made.push(socket);
      return socket;
    },
    last: () => made.at(-1)!,
  };
}
