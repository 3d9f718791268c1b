import { useEffect, useRef } from "react";

export const RETURN_REFRESH_GAP_MS = 10_000;

/** Whether coming back to the window should refresh the chats now. */
export function shouldRefreshOnReturn(visible: boolean, now: number, last: number | null, sending: boolean): boolean {
  if (!visible) return false;
  if (last !== null && now - last < RETURN_REFRESH_GAP_MS) return false;
  return !sending;
}

export interface ReturnRefresher {
  refresh: () => void;
  isSending: () => boolean;
}

let refresher: ReturnRefresher | null = null;

/** The chat store registers how to re-load its chats when the window comes back. */
export function setReturnRefresher(next: ReturnRefresher | null): void {
  refresher = next;
}

/** While signed in, refreshes the chats on window focus and when the page becomes visible. */
export function useReturnRefresh(signedIn: boolean): void {
  const last = useRef<number | null>(null);
  useEffect(() => {
    if (!signedIn) return;
    const onReturn = () => {
      const target = refresher;
      if (!target) return;
      const now = Date.now();
      if (!shouldRefreshOnReturn(document.visibilityState === "visible", now, last.current, target.isSending())) return;
      last.current = now;
      target.refresh();
    };
    window.addEventListener("focus", onReturn);
    document.addEventListener("visibilitychange", onReturn);
    return () => {
      window.removeEventListener("focus", onReturn);
      document.removeEventListener("visibilitychange", onReturn);
    };
  }, [signedIn]);
}
