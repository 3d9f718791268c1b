// Process-wide memories of attachment pictures and sizes, shared by the composer and the thread.
import { filesForNames } from "./messageRules";
import type { ChatFile, PendingAttachment } from "./types";

/** A least-recently-used map; `onDrop` hears every value that leaves it (replaced or evicted). */
export class LruMap<V> {
  private readonly map = new Map<string, V>();
  constructor(
    private readonly limit: number,
    private readonly onDrop: (value: V) => void = () => undefined,
  ) {}

  get(key: string): V | undefined {
    if (!this.map.has(key)) return undefined;
    const value = this.map.get(key)!;
    this.map.delete(key);
    this.map.set(key, value);
    return value;
  }

  set(key: string, value: V): void {
    const old = this.map.get(key);
    this.map.delete(key);
    if (old !== undefined && old !== value) this.onDrop(old);
    this.map.set(key, value);
    while (this.map.size > this.limit) {
      const oldest = this.map.keys().next().value as string;
      const dropped = this.map.get(oldest)!;
      this.map.delete(oldest);
      this.onDrop(dropped);
    }
  }

  delete(key: string): void {
    const old = this.map.get(key);
    if (!this.map.delete(key)) return;
    this.onDrop(old as V);
  }

  keys(): string[] {
    return [...this.map.keys()];
  }
}

function releaseObjectUrl(address: string): void {
  if (address.startsWith("blob:")) URL.revokeObjectURL(address);
}

/** Picture addresses: data addresses of just-sent images, object addresses of fetched ones. */
export const imageCache = new LruMap<string>(48, releaseObjectUrl);
/** Sizes of files the operator sent, by name, for cards whose file the service has not listed. */
export const sizeMemo = new LruMap<number>(64);

/**
 * The cache key of an attachment: its id once the service has stored it, so two files with the
 * same name never share a picture; its name only for the bubble shown before the answer.
 */
export function imageKey(name: string, id?: string): string {
  return id ? `chat|id:${id}` : `chat|${name}`;
}

export function rememberSize(name: string, size: number): void {
  if (size > 0) sizeMemo.set(name, size);
}

/** The picture address of a sent image, as the composer shows it. */
export function sentPicture(a: PendingAttachment): string {
  return `data:${a.mime};base64,${a.data_b64}`;
}

/**
 * Once the service has stored the images of a sent message, their pictures move over to the ids
 * it gave them (each file its own, even when two share a name), so the thread keeps the picture
 * it showed and never fetches it again.
 */
export function carrySentImages(sent: PendingAttachment[], stored: ChatFile[]): void {
  const files = filesForNames(
    sent.map((a) => a.name),
    stored,
  );
  sent.forEach((a, i) => {
    const file = files[i];
    if (file && a.mime.startsWith("image/")) imageCache.set(imageKey(a.name, file.id), sentPicture(a));
  });
}
