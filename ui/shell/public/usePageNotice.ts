import { useCallback, useEffect, useRef, useState } from "react";

export const PAGE_NOTICE_MS = 2200;

/** A notice at the bottom of a page: each post replaces the last and is shown for 2200 ms from then. */
export function usePageNotice(): [string | null, (message: string) => void] {
  const [message, setMessage] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const post = useCallback((next: string) => {
    if (timer.current) clearTimeout(timer.current);
    setMessage(next);
    timer.current = setTimeout(() => {
      timer.current = null;
      setMessage(null);
    }, PAGE_NOTICE_MS);
  }, []);
  return [message, post];
}
