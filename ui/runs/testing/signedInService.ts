import { afterEach, beforeEach, vi } from "vitest";
import { clearSession, setAccessToken, setActiveWorkspace } from "../../core/session";

export type ServiceHandler = (req: Request) => Response | Promise<Response>;

/**
 * For the tests of one file: a signed-in session in workspace "ws1" and a service that answers
 * every request through `handle`. Returns the requests made, each recorded as a clone (so its
 * body can still be read); the list starts empty in each test.
 */
export function signedInService(handle: ServiceHandler): Request[] {
  const asked: Request[] = [];
  beforeEach(() => {
    asked.length = 0;
    setAccessToken("tok");
    setActiveWorkspace("ws1");
    vi.stubGlobal(
      "fetch",
      vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
        const req = new Request(input, init);
        asked.push(req.clone());
        return handle(req);
      }),
    );
  });
  afterEach(() => {
    clearSession();
    vi.unstubAllGlobals();
  });
  return asked;
}
