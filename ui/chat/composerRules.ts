// Text rules of the composer: pasted blocks, the message sent, dictation takes and errors.

export interface PastedBlock {
  text: string;
  lines: number;
}

/** Pasted text longer than 6 lines or 800 characters is kept as a block instead of inserted. */
export function pastedBlock(text: string): PastedBlock | null {
  const lines = text.split(/\r\n|\r|\n/).length;
  return lines > 6 || text.length > 800 ? { text, lines } : null;
}

/** The text sent: the trimmed draft, then each pasted block after a blank line. */
export function composeMessage(draft: string, blocks: PastedBlock[]): string {
  return blocks.reduce((text, block) => (text ? `${text}\n\n${block.text}` : block.text), draft.trim());
}

/** The draft after a dictation take: appended after one space, or alone in a blank draft. */
export function appendTake(draft: string, take: string): string {
  const words = take.trim();
  if (!words) return draft;
  return draft.trim() ? `${draft.trimEnd()} ${words}` : words;
}

/** The message of a speech-recognition error code, or null when the code is not worth showing. */
export function dictationErrorText(code: string): string | null {
  if (code === "not-allowed" || code === "service-not-allowed") return "speech-to-text blocked — enable Siri > Dictation in macOS settings";
  if (code === "no-speech" || code === "aborted") return null;
  return `speech-to-text error: ${code}`;
}

/** The draft cut at every "ultrathink" (any case), for drawing those words in bold. */
export function ultrathinkRuns(text: string): Array<{ text: string; hot: boolean }> {
  const runs: Array<{ text: string; hot: boolean }> = [];
  let at = 0;
  for (const m of text.matchAll(/ultrathink/gi)) {
    if (m.index > at) runs.push({ text: text.slice(at, m.index), hot: false });
    runs.push({ text: m[0], hot: true });
    at = m.index + m[0].length;
  }
  if (at < text.length) runs.push({ text: text.slice(at), hot: false });
  return runs;
}

/** Elapsed dictation time as minutes and two-digit seconds. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** The level of one analyser window: the largest distance from the midpoint 128, over 42, capped at 1. */
export function levelOf(samples: ArrayLike<number>): number {
  let peak = 0;
  for (let i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i] - 128));
  return Math.min(1, peak / 42);
}
