import { sessionStore, type SessionStore } from "./session";

type FetchFn = typeof globalThis.fetch;

function addressOf(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** True when the address, resolved against `base`, is "/v1" or lies below "/v1/". */
export function isProductApiAddress(address: string, base: string): boolean {
  try {
    const path = new URL(address, base).pathname;
    return path === "/v1" || path.startsWith("/v1/");
  } catch {
    return false;
  }
}

/** Wraps a request function so a 401 on the product API ends the session it was sent with. */
export function watchForExpiry(inner: FetchFn, store: SessionStore, base: () => string): FetchFn {
  return async (input, init) => {
    const address = addressOf(input);
    const hadToken = Boolean(store.getSession().accessToken);
    const response = await inner(input, init);
    if (response.status === 401 && hadToken && isProductApiAddress(address, base())) store.expireSession();
    return response;
  };
}

let installed = false;

export function installSessionExpiryWatcher(): void {
  if (installed) return;
  installed = true;
  globalThis.fetch = watchForExpiry(globalThis.fetch.bind(globalThis), sessionStore, () => globalThis.location?.href ?? "http://localhost/");
}
