// The error model of the request road.

export interface ProblemFieldError {
  loc: Array<string | number>;
  msg: string;
}

export interface ProblemDocument {
  type: string;
  title: string;
  status: number;
  detail?: string;
  instance?: string;
  errors?: ProblemFieldError[];
  [extra: string]: unknown;
}

/** An error body counts as a problem document when it has `title`, `status` and `type`. */
export function isProblemDocument(body: unknown): body is ProblemDocument {
  return typeof body === "object" && body !== null && !Array.isArray(body) && "title" in body && "status" in body && "type" in body;
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

export class ProblemError extends Error {
  readonly problem: ProblemDocument;
  readonly httpStatus: number;
  readonly retryAfterSeconds: number | null;

  constructor(problem: ProblemDocument, httpStatus: number, retryAfterSeconds: number | null = null) {
    super(nonEmptyText(problem.title) ?? `Request failed (${httpStatus})`);
    this.name = "ProblemError";
    this.problem = problem;
    this.httpStatus = httpStatus;
    this.retryAfterSeconds = retryAfterSeconds;
  }
}

export function isProblemError(error: unknown): error is ProblemError {
  return error instanceof ProblemError;
}

export function isRateLimited(error: unknown): boolean {
  return isProblemError(error) && error.httpStatus === 429;
}

/** The error of the sign-in calls. */
export class AuthError extends Error {
  readonly status: number;
  constructor(status: number, message: string) {
    super(message);
    this.name = "AuthError";
    this.status = status;
  }
}

/** A problem body's own words: `detail`, else `title`, each only when it is a non-empty text. */
export function problemWords(body: unknown): string | null {
  const rec = typeof body === "object" && body !== null ? (body as Record<string, unknown>) : {};
  return nonEmptyText(rec.detail) ?? nonEmptyText(rec.title);
}

/** The problem's own words, else "Request failed ({status})". */
export function messageFromBody(body: unknown, status: number): string {
  return problemWords(body) ?? `Request failed (${status})`;
}
