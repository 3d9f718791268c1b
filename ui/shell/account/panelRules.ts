import { splitName } from "../../auth/onboarding";
import type { Profile } from "../../auth/authApi";

const text = (v: unknown) => (typeof v === "string" ? v : "");
const firstLetter = (word: string) => (Array.from(word)[0] ?? "").toUpperCase();

/** The name field as the panel fills it from a loaded profile: first and last joined, trimmed. */
export function nameFieldFrom(profile: Profile | null): string {
  if (!profile) return "";
  return `${text(profile.firstName)} ${text(profile.lastName)}`.trim();
}

/** The role field: the role kept on this device, else the profile's, else nothing. */
export function roleFieldFrom(storedRole: string, profile: Profile | null): string {
  return storedRole || text(profile?.role) || "";
}

/** The name the panel shows: what is typed, else the profile's full name; "" when neither. */
export function shownName(nameField: string, profile: Profile | null): string {
  return nameField.trim() || nameFieldFrom(profile);
}

/**
 * The avatar letters: the first letters of the first two words of the shown name, or of its one
 * word; without a name, the e-mail's first letter, or "?".
 */
export function panelInitials(name: string, email: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return firstLetter(words[0]) + firstLetter(words[1]);
  if (words.length === 1) return firstLetter(words[0]);
  return firstLetter(email.trim()) || "?";
}

/**
 * What "Save changes" sends to the service for a name field: nothing when it holds no word,
 * else its first word and the rest joined by single spaces. The field is trimmed first, so
 * leading spaces never make the first name empty.
 */
export function profileUpdateFor(nameField: string): { firstName: string; lastName: string } | null {
  const parts = splitName(nameField);
  return parts.firstName ? parts : null;
}
