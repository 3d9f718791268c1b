// Pacing of the typed-out reveal of a fresh reply.

export const REVEAL_TICK_MS = 30;
const MIN_RATE = 34;
const LONGEST_SECONDS = 12;

/**
 * Where each token of a reply ends. A token is a run of non-space characters with the spaces
 * after it, or a leading run of spaces; the text up to `ends[k - 1]` shows k tokens.
 */
export function tokenEnds(text: string): number[] {
  const ends: number[] = [];
  const re = /^\s+|\S+\s*/g;
  let m: RegExpExecArray | null;
  while ((m = re.exec(text)) !== null) {
    if (m[0] === "") {
      re.lastIndex += 1;
      continue;
    }
    ends.push(m.index + m[0].length);
  }
  return ends;
}

/** Tokens per second: at least 34, and fast enough that no reply takes more than 12 seconds. */
export function revealRate(tokens: number): number {
  return Math.max(MIN_RATE, tokens / LONGEST_SECONDS);
}

/** How many tokens show after `elapsedMs`. */
export function shownTokens(elapsedMs: number, tokens: number): number {
  return Math.min(tokens, Math.floor((elapsedMs / 1000) * revealRate(tokens)));
}

/** The shown prefix of a reply for a count of tokens. */
export function revealedText(text: string, ends: number[], shown: number): string {
  if (shown <= 0) return "";
  if (shown >= ends.length) return text;
  return text.slice(0, ends[shown - 1]);
}
