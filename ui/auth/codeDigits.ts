// The six boxes of the sign-in code.

export const CODE_LENGTH = 6;
export type Digits = string[];

export const emptyDigits = (): Digits => Array.from({ length: CODE_LENGTH }, () => "");

export interface CodeChange {
  digits: Digits;
  /** The box to focus next, or null to leave the focus where it is. */
  focus: number | null;
  /** All six boxes hold a digit. */
  complete: boolean;
}

const done = (digits: Digits) => digits.every((d) => /^\d$/.test(d));

/** Pasted text: its digits, at most six, fill the boxes from the first. Null when it holds none. */
export function applyPaste(text: string): CodeChange | null {
  const found = text.replace(/\D/g, "").slice(0, CODE_LENGTH);
  if (found === "") return null;
  const digits = emptyDigits().map((_, i) => found[i] ?? "");
  return { digits, focus: Math.min(found.length, CODE_LENGTH - 1), complete: done(digits) };
}

/**
 * A digit typed beside the one a box already holds (the caret was not on a selection): the
 * input is the old digit with one more before or after it.
 */
function typedBeside(held: string, found: string): boolean {
  return /^\d$/.test(held) && found.length === 2 && (found.startsWith(held) || found.endsWith(held));
}

/**
 * Typed input into box `index`: the box keeps the first digit of the input. Several digits at
 * once (one-time-code autofill) fill the boxes like a paste; a digit typed beside the one the box
 * holds is typing, not autofill.
 */
export function applyInput(digits: Digits, index: number, value: string): CodeChange {
  const found = value.replace(/\D/g, "");
  if (found.length > 1 && !typedBeside(digits[index] ?? "", found)) return applyPaste(found)!;
  const next = [...digits];
  next[index] = found.slice(0, 1);
  return { digits: next, focus: found && index < CODE_LENGTH - 1 ? index + 1 : null, complete: done(next) };
}
