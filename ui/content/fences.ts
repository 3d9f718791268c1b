/**
 * Fenced-block boundaries as the text rules see them: a block opens and closes at a line that
 * begins, after optional spaces, with three or more backticks. The text between is left alone.
 */
const FENCE_LINE = /^ *```/;

export function isFenceLine(line: string): boolean {
  return FENCE_LINE.test(line);
}

export interface TextRun {
  /** The lines of the run, joined with "\n". */
  text: string;
  /** True for a fenced block (opening and closing line included). */
  fenced: boolean;
}

/** Cuts a text into alternating prose and fenced runs; joining the runs with "\n" gives the text back. */
export function splitFenced(text: string): TextRun[] {
  const runs: TextRun[] = [];
  let lines: string[] = [];
  let fenced = false;
  const flush = () => {
    if (lines.length > 0) runs.push({ text: lines.join("\n"), fenced });
    lines = [];
  };
  for (const line of text.split("\n")) {
    if (!fenced && isFenceLine(line)) {
      flush();
      fenced = true;
      lines.push(line);
    } else if (fenced && isFenceLine(line)) {
      lines.push(line);
      flush();
      fenced = false;
    } else {
      lines.push(line);
    }
  }
  flush();
  return runs;
}

/** Applies `rewrite` to the prose runs only. */
export function mapProse(text: string, rewrite: (prose: string) => string): string {
  return splitFenced(text)
    .map((run) => (run.fenced ? run.text : rewrite(run.text)))
    .join("\n");
}
