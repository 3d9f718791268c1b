/** Size of a text for labels: "<n> chars", "<x.x> KB" from 1024, "<x.x> MB" from 1048576. */
export function sizeText(chars: number): string {
  if (chars >= 1048576) return `${(chars / 1048576).toFixed(1)} MB`;
  if (chars >= 1024) return `${(chars / 1024).toFixed(1)} KB`;
  return `${chars} chars`;
}

export interface PreviewFold {
  /** The lines to show; the last one may be cut. */
  shown: string[];
  hiddenLines: number;
  /** Characters not shown, line breaks not counted. */
  hiddenChars: number;
  /** True when the last shown line was cut at the limit. */
  cut: boolean;
}

const PREVIEW_LINES = 5;
const PREVIEW_CHARS = 600;

/** The preview of a long text: at most 5 lines and 600 characters. */
export function foldPreview(lines: readonly string[]): PreviewFold {
  const shown: string[] = [];
  let chars = 0;
  let cut = false;
  for (const line of lines) {
    if (shown.length >= PREVIEW_LINES || chars >= PREVIEW_CHARS) break;
    const room = PREVIEW_CHARS - chars;
    if (line.length > room) {
      shown.push(line.slice(0, room));
      chars += room;
      cut = true;
      break;
    }
    shown.push(line);
    chars += line.length;
  }
  const total = lines.reduce((n, line) => n + line.length, 0);
  return { shown, hiddenLines: lines.length - shown.length, hiddenChars: total - chars, cut };
}

/** "" when nothing is hidden, "+<size>" when a line was cut or only characters are hidden, else "+<n> lines". */
export function foldLabel(fold: PreviewFold): string {
  if (fold.hiddenLines === 0 && fold.hiddenChars === 0) return "";
  if (fold.cut || fold.hiddenLines === 0) return `+${sizeText(fold.hiddenChars)}`;
  return `+${fold.hiddenLines} ${fold.hiddenLines === 1 ? "line" : "lines"}`;
}
