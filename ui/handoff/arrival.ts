// The arrival of an inbound packet: what shows when, in ms from the moment it is first shown.
import type { InboundPacket } from "./packet";

export const ARRIVAL = {
  statusEvery: 620,
  flash: 1300,
  fade: 1900,
  list: 2100,
  firstReceived: 2620,
  receivedEvery: 180,
  listFade: 3550,
  briefing: 3880,
} as const;

export const ARRIVAL_STATUS = ["locking arc-link...", "verifying checksum...", "materialising fragments..."] as const;

/** The packet shown: the selected one, else the first pending one, else the first. */
export function shownPacket(items: readonly InboundPacket[], selectedId: string | null): InboundPacket | null {
  return items.find((p) => p.packet_id === selectedId) ?? items.find((p) => p.status === "pending") ?? items[0] ?? null;
}
