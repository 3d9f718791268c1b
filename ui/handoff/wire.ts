// The hand-off requests. Every path segment is encoded; a failure is a `HandoffRequestError`
// with the HTTP status and the answer's detail, else its title, else a fixed text.
import { servicePath } from "../core/jsonCall";
import { serviceFetch } from "../core/fetch";
import type { InboundPacket, Member, SendBody } from "./packet";

export class HandoffRequestError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "HandoffRequestError";
    this.status = status;
  }
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

async function call<T>(url: string, body?: unknown, signal?: AbortSignal): Promise<T> {
  const init: RequestInit = { method: body === undefined ? "GET" : "POST", signal };
  if (body !== undefined) {
    init.headers = { "content-type": "application/json" };
    init.body = JSON.stringify(body);
  }
  const res = await serviceFetch(url, init);
  const answer: unknown = await res.json().catch(() => null);
  if (!res.ok) {
    const rec = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
    throw new HandoffRequestError(res.status, text(rec.detail) ?? text(rec.title) ?? `handoff request failed (${res.status})`);
  }
  return answer as T;
}

export interface InboundAnswer {
  items: InboundPacket[];
  pending_count: number;
}

export const handoffWire = {
  members: (workspace: string, signal?: AbortSignal) =>
    call<{ members: Member[] }>(servicePath(["v1", "workspaces", workspace, "members"]), undefined, signal).then((a) => a.members ?? []),
  workspaces: (signal?: AbortSignal) =>
    call<{ workspaces: Array<{ workspace_id: string }> }>(servicePath(["v1", "workspaces"]), undefined, signal).then((a) => a.workspaces ?? []),
  send: (body: SendBody) => call<InboundPacket>(servicePath(["v1", "handoff"]), body),
  inbound: (principal: string, signal?: AbortSignal) =>
    call<InboundAnswer>(servicePath(["v1", "handoff", "inbound"], { principal_id: principal }), undefined, signal),
  consume: (packetId: string, principal: string, targetRunId: string) =>
    call<InboundPacket>(servicePath(["v1", "handoff", packetId, "consume"]), { recipient_principal_id: principal, target_run_id: targetRunId }),
  reject: (packetId: string, principal: string) =>
    call<InboundPacket>(servicePath(["v1", "handoff", packetId, "reject"]), { recipient_principal_id: principal }),
};

