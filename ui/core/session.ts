// The persisted sign-in: access token and active workspace.

export interface Session {
  readonly accessToken: string | null;
  readonly activeWorkspaceId: string | null;
}

export const AUTH_KEY = "halcyr_auth";
export const SESSION_EXPIRED_KEY = "halcyr_session_expired";

type StorageGetter = () => Storage | null;

function safeStorage(get: () => Storage): StorageGetter {
  return () => {
    try {
      return get();
    } catch {
      return null;
    }
  };
}

export function readStoredSession(storage: Storage | null): Session {
  let raw: unknown;
  try {
    const text = storage?.getItem(AUTH_KEY);
    raw = text == null ? null : JSON.parse(text);
  } catch {
    raw = null;
  }
  const rec = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return {
    accessToken: typeof rec.accessToken === "string" ? rec.accessToken : null,
    activeWorkspaceId: typeof rec.activeWorkspaceId === "string" ? rec.activeWorkspaceId : null,
  };
}

export interface SessionStore {
  getSession(): Session;
  setAccessToken(token: string | null): void;
  setActiveWorkspace(id: string | null): void;
  clearSession(): void;
  subscribeSession(listener: () => void): () => void;
  /** The token and a workspace (the active one unless another, or none, is named). */
  authHeaders(workspaceId?: string | null): Array<[string, string]>;
  /** Whether the last sign-out was an expiry; reading leaves the note in place. */
  sessionExpiredNoted(): boolean;
  /** Drops the expiry note once it has been shown. */
  dismissSessionExpired(): void;
  /** Marks the session as expired (for the welcome screen) and signs out, if still signed in. */
  expireSession(): void;
}

export function createSessionStore(
  local: StorageGetter = safeStorage(() => window.localStorage),
  perWindow: StorageGetter = safeStorage(() => window.sessionStorage),
): SessionStore {
  let current: Session = Object.freeze(readStoredSession(local()));
  const listeners: Array<() => void> = [];

  function commit(next: Session) {
    current = Object.freeze(next);
    try {
      const storage = local();
      if (next.accessToken) storage?.setItem(AUTH_KEY, JSON.stringify({ accessToken: next.accessToken, activeWorkspaceId: next.activeWorkspaceId }));
      else storage?.removeItem(AUTH_KEY);
    } catch {
      // Storage full or unavailable: the session still lives for this window.
    }
    for (const l of [...listeners]) l();
  }

  const store: SessionStore = {
    getSession: () => current,
    setAccessToken(token) {
      if (token === current.accessToken) return;
      commit({ ...current, accessToken: token });
    },
    setActiveWorkspace(id) {
      if (id === current.activeWorkspaceId) return;
      commit({ ...current, activeWorkspaceId: id });
    },
    clearSession() {
      if (current.accessToken === null && current.activeWorkspaceId === null) return;
      commit({ accessToken: null, activeWorkspaceId: null });
    },
    subscribeSession(listener) {
      const entry = () => listener();
      listeners.push(entry);
      return () => {
        const i = listeners.indexOf(entry);
        if (i >= 0) listeners.splice(i, 1);
      };
    },
    authHeaders(workspaceId = current.activeWorkspaceId) {
      const { accessToken } = current;
      if (!accessToken) return [];
      const headers: Array<[string, string]> = [["Authorization", `Bearer ${accessToken}`]];
      if (workspaceId) headers.push(["X-Halcyr-Workspace", workspaceId]);
      return headers;
    },
    sessionExpiredNoted() {
      try {
        return perWindow()?.getItem(SESSION_EXPIRED_KEY) === "1";
      } catch {
        return false;
      }
    },
    dismissSessionExpired() {
      try {
        perWindow()?.removeItem(SESSION_EXPIRED_KEY);
      } catch {
        // Nothing stored, nothing to drop.
      }
    },
    expireSession() {
      if (!current.accessToken) return;
      try {
        perWindow()?.setItem(SESSION_EXPIRED_KEY, "1");
      } catch {
        // The note is lost, the sign-out is not.
      }
      store.clearSession();
    },
  };
  return store;
}

/** The one session of this interface, loaded from storage when the module is first imported. */
export const sessionStore: SessionStore = createSessionStore();

export const getSession = () => sessionStore.getSession();
export const setAccessToken = (token: string | null) => sessionStore.setAccessToken(token);
export const setActiveWorkspace = (id: string | null) => sessionStore.setActiveWorkspace(id);
export const clearSession = () => sessionStore.clearSession();
export const subscribeSession = (listener: () => void) => sessionStore.subscribeSession(listener);
export const authHeaders = (workspaceId?: string | null) => sessionStore.authHeaders(workspaceId);
export const sessionExpiredNoted = () => sessionStore.sessionExpiredNoted();
export const dismissSessionExpired = () => sessionStore.dismissSessionExpired();
