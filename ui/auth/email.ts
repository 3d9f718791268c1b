/** A plausible address: no spaces, one at sign, and a dot in the part after it. */
export function isValidEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text.trim());
}
