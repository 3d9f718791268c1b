import { useSyncExternalStore } from "react";

/** The window width below which the signed-in application uses the narrow layout. */
export const NARROW_QUERY = "(max-width: 767.98px)";

const canQuery = () => typeof window !== "undefined" && typeof window.matchMedia === "function";

/** Whether the narrow layout applies now; the wide one when the media query is not available. */
export function isNarrowLayout(): boolean {
  return canQuery() && window.matchMedia(NARROW_QUERY).matches;
}

function subscribe(listener: () => void): () => void {
  if (!canQuery()) return () => undefined;
  const mq = window.matchMedia(NARROW_QUERY);
  mq.addEventListener("change", listener);
  return () => mq.removeEventListener("change", listener);
}

/** The layout choice, following live changes of the window width. */
export function useNarrowLayout(): boolean {
  return useSyncExternalStore(subscribe, isNarrowLayout, () => false);
}
