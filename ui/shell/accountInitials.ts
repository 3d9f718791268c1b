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
