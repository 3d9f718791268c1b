// Where the terminal channels connect and how they authenticate: the service address with a
// WebSocket scheme, the session and workspace in the query, the token only in a subprotocol.

export const CHANNEL_PROTOCOL = "halcyr.term.v1";

export type ChannelKind = "agent" | "attach";

export interface ChannelTarget {
  slug: string;
  workspaceId: string | null;
  /** Agent channel only: replay the events after this one. */
  afterSeq?: number;
}

/** http → ws and https → wss on the service base address, then the channel's path and query. */
export function channelUrl(base: string, kind: ChannelKind, target: ChannelTarget): string {
  const wsBase = base.replace(/^http(s?):/i, (_m, secure: string) => (secure ? "wss:" : "ws:")).replace(/\/+$/, "");
  const query = new URLSearchParams();
  query.set("session", target.slug);
  if (target.workspaceId) query.set("workspace", target.workspaceId);
  if (kind === "agent" && target.afterSeq !== undefined && target.afterSeq > 0) query.set("after_seq", String(target.afterSeq));
  return `${wsBase}/v1/terminal/${kind}?${query.toString()}`;
}

/** The subprotocol list: the channel's own, then the bearer token when there is one. */
export const channelProtocols = (token: string | null | undefined): string[] => (token ? [CHANNEL_PROTOCOL, `bearer.${token}`] : [CHANNEL_PROTOCOL]);

// A subprotocol must be an HTTP token: visible ASCII without separators.
const PROTOCOL_TOKEN = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

/** Whether every subprotocol can be offered at all. */
export const protocolsValid = (protocols: readonly string[]): boolean => protocols.every((p) => PROTOCOL_TOKEN.test(p));
