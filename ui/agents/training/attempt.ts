// One Idempotency-Key per intended proposal: a retry of the same body reuses it,
// so an attempt whose answer was lost never makes a second round.
import { newIdempotencyKey } from "../../core/idempotency";

export interface Attempt {
  body: string;
  key: string;
}

/** The attempt for sending `body`: the pending one when it is the same body, else a fresh key. */
export function attemptFor(pending: Attempt | null, body: string, freshKey: () => string = newIdempotencyKey): Attempt {
  return pending && pending.body === body ? pending : { body, key: freshKey() };
}
