import { authHeaders, getSession, setActiveWorkspace } from "./session";

type Input = RequestInfo | URL;

function isSignalTypeError(error: unknown): boolean {
  if (!(error instanceof TypeError)) return false;
  return /signal/i.test(error.message) && error.message.includes("AbortSignal");
}

/**
 * A request without session headers. Some stacks refuse an abort signal from another realm;
 * such a request is sent once more without the signal.
 */
export async function plainFetch(input: Input, init?: RequestInit): Promise<Response> {
  try {
    return await globalThis.fetch(input, init);
  } catch (error) {
    if (init?.signal && isSignalTypeError(error)) {
      const rest = { ...init };
      delete rest.signal;
      return globalThis.fetch(input, rest);
    }
    throw error;
  }
}

function stamp(input: Input, init: RequestInit | undefined, session: Array<[string, string]>): [Input, RequestInit | undefined] {
  if (input instanceof Request) {
    const copy = new Request(input, init);
    for (const [name, value] of session) copy.headers.set(name, value);
    return [copy, undefined];
  }
  const headers = new Headers(init?.headers);
  for (const [name, value] of session) headers.set(name, value);
  return [input, { ...init, headers }];
}

async function isNonMemberAnswer(response: Response): Promise<boolean> {
  if (response.status !== 403) return false;
  try {
    const body: unknown = JSON.parse(await response.clone().text());
    const detail = (body as { detail?: unknown } | null)?.detail;
    return typeof detail === "string" && detail.includes("not a member of the workspace");
  } catch {
    return false;
  }
}

/** Makes the workspace the service names active, unless one is already established. */
function adoptWorkspace(response: Response): void {
  try {
    const named = response.headers.get("X-Halcyr-Workspace");
    const current = getSession().activeWorkspaceId;
    if (named && (!current || current === "new")) setActiveWorkspace(named);
  } catch {
    // Unreadable headers change nothing.
  }
}

/** A request stamped with the session, healing one stale workspace and adopting the service's choice. */
export async function serviceFetch(input: Input, init?: RequestInit): Promise<Response> {
  const session = authHeaders();
  if (session.length === 0) return plainFetch(input, init);
  // Keep an unread copy of a request object so it can be sent a second time.
  const replay = input instanceof Request ? input.clone() : input;
  const first = await plainFetch(...stamp(input, init, session));
  if (getSession().activeWorkspaceId && (await isNonMemberAnswer(first))) {
    setActiveWorkspace(null);
    const second = await plainFetch(...stamp(replay, init, authHeaders()));
    adoptWorkspace(second);
    return second;
  }
  adoptWorkspace(first);
  return first;
}
