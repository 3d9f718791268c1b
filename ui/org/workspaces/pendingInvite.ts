// An invite opened while signed out, kept in this window until the user has signed in.
import { useEffect } from "react";
import { useNavigate } from "react-router";

const PENDING_KEY = "halcyr_pending_invite";

function storage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function savePendingInvite(token: string): void {
  try {
    storage()?.setItem(PENDING_KEY, token);
  } catch {
    // Without the window's storage the user opens the link again after signing in.
  }
}

/** The kept token, removed as it is read; null when there is none. */
export function takePendingInvite(): string | null {
  try {
    const token = storage()?.getItem(PENDING_KEY) ?? null;
    storage()?.removeItem(PENDING_KEY);
    return token || null;
  } catch {
    return null;
  }
}

/** Once the signed-in application shows, brings the user back to the invite card they left to sign in. */
export function usePendingInviteReturn(inApp: boolean): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (!inApp) return;
    const token = takePendingInvite();
    if (token) navigate(`/join/${encodeURIComponent(token)}`, { replace: true });
  }, [inApp, navigate]);
}
