// The verification pause between signing in and what comes next.

export const VERIFIED_AT_MS = 900;
export const HAND_OVER_MS = 1700;

export interface HandOverTimers {
  cancel(): void;
}

/** Shows "Verified" at 900 ms and arrives at 1700 ms; a new hand-over cancels the pending one. */
export function scheduleHandOver(onVerified: () => void, onArrive: () => void): HandOverTimers {
  const verified = setTimeout(onVerified, VERIFIED_AT_MS);
  const arrive = setTimeout(onArrive, HAND_OVER_MS);
  return {
    cancel() {
      clearTimeout(verified);
      clearTimeout(arrive);
    },
  };
}
