// The local profile of the account that signed in on this device.

export const USER_KEY = "halcyr_user";

export interface UserRecord {
  sub: string;
  email: string;
  name: string;
  role: string;
  focus: string[];
  onboarded: boolean;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readUserRecord(): UserRecord | null {
  try {
    const text = storage()?.getItem(USER_KEY);
    if (!text) return null;
    const raw: unknown = JSON.parse(text);
    if (!raw || typeof raw !== "object" || Array.isArray(raw)) return null;
    const r = raw as Record<string, unknown>;
    return {
      sub: typeof r.sub === "string" ? r.sub : "",
      email: typeof r.email === "string" ? r.email : "",
      name: typeof r.name === "string" ? r.name : "",
      role: typeof r.role === "string" ? r.role : "",
      focus: Array.isArray(r.focus) ? r.focus.filter((f): f is string => typeof f === "string") : [],
      onboarded: r.onboarded === true,
    };
  } catch {
    return null;
  }
}

function write(record: UserRecord): void {
  try {
    storage()?.setItem(USER_KEY, JSON.stringify(record));
  } catch {
    // A lost profile only means onboarding is offered again.
  }
}

const blank = (sub: string, email: string): UserRecord => ({ sub, email, name: "", role: "", focus: [], onboarded: false });

/** The record kept for `sub`: the stored one when it belongs to that account, else a fresh one. */
function recordFor(sub: string, email: string): UserRecord {
  const stored = readUserRecord();
  if (stored && (sub === "" || stored.sub === "" || stored.sub === sub)) return { ...stored, sub: sub || stored.sub };
  return blank(sub, email);
}

/** After a code sign-in: a different account starts a fresh, not yet onboarded record. */
export function beginAccount(sub: string, email: string): void {
  const stored = readUserRecord();
  if (!stored || stored.sub !== sub) write(blank(sub, email));
}

/** A known account signed in: it counts as onboarded under the address typed in. */
export function writeKnownUser(sub: string, email: string): void {
  write({ ...recordFor(sub, email), email, onboarded: true });
}

/** Marks the account onboarded, keeping what the record holds. */
export function markOnboarded(sub = ""): void {
  write({ ...recordFor(sub, ""), onboarded: true });
}

export function writeOnboarded(record: Omit<UserRecord, "onboarded">): void {
  write({ ...record, onboarded: true });
}

export function isOnboarded(): boolean {
  return readUserRecord()?.onboarded === true;
}
