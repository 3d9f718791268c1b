// Plain JSON calls outside the typed client: every path segment and query value is encoded,
// and a failing answer becomes a `ProblemError` titled "{what} failed ({status})".
import { SERVICE_BASE_URL } from "./config";
import { serviceFetch } from "./fetch";
import { ProblemError, isProblemDocument } from "./problem";
import { parseRetryAfter } from "./retryAfter";

/** A service address from raw path segments (each encoded) and query values. */
export function servicePath(segments: readonly string[], query?: Record<string, string>): string {
  const path = segments.map((s) => encodeURIComponent(s)).join("/");
  const q = query ? `?${new URLSearchParams(query)}` : "";
  return `${SERVICE_BASE_URL}/${path}${q}`;
}

export async function requestJson<T>(url: string, what: string, init: RequestInit & { signal?: AbortSignal } = {}): Promise<T> {
  const res = await serviceFetch(url, {
    ...init,
    headers: { "Content-Type": "application/json", ...(init.headers as Record<string, string> | undefined) },
  });
  if (!res.ok) {
    const body: unknown = await res.json().catch(() => null);
    const detail = isProblemDocument(body) && typeof body.detail === "string" ? body.detail : undefined;
    throw new ProblemError(
      { type: isProblemDocument(body) ? body.type : "about:blank", title: `${what} failed (${res.status})`, status: res.status, detail },
      res.status,
      parseRetryAfter(res.headers.get("Retry-After")),
    );
  }
  return (await res.json()) as T;
}

/** The HTTP status of a failed call, when it has one. */
export function failureStatus(error: unknown): number | null {
  return error instanceof ProblemError ? error.httpStatus : null;
}
