// "Close & finish" sent to the workspace the close was asked in, whatever workspace is active
// by the time its grace period ends or the page goes away.
import { SERVICE_BASE_URL } from "../../core/config";
import { plainFetch } from "../../core/fetch";
import { authHeaders } from "../../core/session";
import { readWorkSession, type WorkSession } from "../wire/records";
import { failedAnswer, sessionPath } from "../wire/request";
import type { PendingClose } from "./pendingCloses";

export async function sendClose(close: PendingClose, keepAlive: boolean): Promise<WorkSession> {
  const headers = authHeaders(close.workspaceId || null);
  const res = await plainFetch(`${SERVICE_BASE_URL}${sessionPath(close.slug, "close")}`, { method: "POST", headers, keepalive: keepAlive });
  if (!res.ok) throw await failedAnswer(res, "work-session request failed");
  const text = await res.text();
  return readWorkSession(text === "" ? null : JSON.parse(text));
}
