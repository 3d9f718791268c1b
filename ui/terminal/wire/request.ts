// The one road for work-session calls: the authorised fetch to the service, JSON both ways,
// and a `WorkSessionRequestError` carrying the problem's own words when the service sent them.
import { SERVICE_BASE_URL } from "../../core/config";
import { serviceFetch } from "../../core/fetch";
import { problemWords } from "../../core/problem";

export class WorkSessionRequestError extends Error {
  readonly status: number;
  constructor(message: string, status: number) {
    super(message);
    this.name = "WorkSessionRequestError";
    this.status = status;
  }
}

/** The problem's own words when the answer is one, else the fallback. */
export function problemMessage(bodyText: string, fallback: string): string {
  try {
    return problemWords(JSON.parse(bodyText)) ?? fallback;
  } catch {
    // Not JSON: the fallback stands.
    return fallback;
  }
}

/** The error for a failed answer, with `what` as the words before the status. */
export async function failedAnswer(res: Response, what: string): Promise<WorkSessionRequestError> {
  const text = await res.text().catch(() => "");
  return new WorkSessionRequestError(problemMessage(text, `${what} (${res.status})`), res.status);
}

export interface RequestOptions {
  method?: "GET" | "POST" | "DELETE";
  body?: unknown;
  signal?: AbortSignal;
  /** Sent while the page is being hidden: the browser keeps it alive. */
  keepalive?: boolean;
}

/** Calls `path` (starting with "/v1/") and returns the parsed JSON answer (null for an empty one). */
export async function workSessionRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const init: RequestInit = { method: options.method ?? "GET" };
  if (options.body !== undefined) {
    init.headers = { "content-type": "application/json" };
    init.body = JSON.stringify(options.body);
  }
  if (options.signal) init.signal = options.signal;
  if (options.keepalive) init.keepalive = true;
  const res = await serviceFetch(`${SERVICE_BASE_URL}${path}`, init);
  if (!res.ok) throw await failedAnswer(res, "work-session request failed");
  const text = await res.text();
  return (text === "" ? null : JSON.parse(text)) as T;
}

/** The path of a session, or of something under it; the slug and every segment are percent-encoded. */
export function sessionPath(slug: string, ...rest: string[]): string {
  return ["/v1/work-sessions", encodeURIComponent(slug), ...rest].join("/");
}

export function withQuery(path: string, query: Record<string, string | number | undefined>): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) if (value !== undefined) params.set(key, String(value));
  const q = params.toString();
  return q ? `${path}?${q}` : path;
}
