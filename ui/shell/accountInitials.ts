export interface ProfileNames {
  email?: unknown;
  firstName?: unknown;
  lastName?: unknown;
}

const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");

/** The letters on the avatar button. */
export function accountInitials(profile: ProfileNames | null | undefined): string {
  if (!profile) return "··";
  const first = text(profile.firstName);
  const last = text(profile.lastName);
  if (first || last) {
    const both = `${first.charAt(0)}${last.charAt(0)}`.toUpperCase();
    return both || first.charAt(0);
  }
  return text(profile.email).charAt(0).toUpperCase() || "?";
}

export function fullName(profile: ProfileNames | null | undefined): string {
  return [text(profile?.firstName), text(profile?.lastName)].filter(Boolean).join(" ");
}

export function inboundTitle(count: number): string {
  return count > 0 ? `Inbound · ${count} parcel${count === 1 ? "" : "s"}` : "Inbound hand-offs";
}

/** The name the narrow account screen shows: the record's name, trimmed, or "Operator". */
export function operatorName(name: unknown): string {
  return text(name) || "Operator";
}

/**
 * The letters of the narrow account screen's hero: the first letters of the name's first two
 * words, or its first two characters (blanks skipped) when it has no words, upper-cased.
 */
export function nameInitials(name: string): string {
  const words = name.match(/[\p{L}\p{N}]+/gu) ?? [];
  const letters = words.length > 0 ? words.slice(0, 2).map((w) => Array.from(w)[0]) : Array.from(name.replace(/\s+/gu, "")).slice(0, 2);
  return letters.join("").toUpperCase();
}
