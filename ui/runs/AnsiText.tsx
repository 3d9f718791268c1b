import { memo, type CSSProperties } from "react";
import { parseAnsi, runColours, type AnsiStyle } from "./ansi";

function styleOf(s: AnsiStyle): CSSProperties {
  const { color, background } = runColours(s);
  const decorations = [s.underline && "underline", s.strike && "line-through"].filter(Boolean).join(" ");
  return {
    color,
    backgroundColor: background,
    fontWeight: s.bold ? 600 : undefined,
    fontStyle: s.italic ? "italic" : undefined,
    textDecoration: decorations || undefined,
    opacity: s.dim ? 0.7 : undefined,
    visibility: s.hidden ? "hidden" : undefined,
  };
}

const isPlain = (s: AnsiStyle) => !s.fg && !s.bg && !s.bold && !s.dim && !s.italic && !s.underline && !s.reverse && !s.hidden && !s.strike;

/** Text with its ANSI colours and attributes; other control sequences vanish. */
export const AnsiText = memo(function AnsiText({ text }: { text: string }) {
  const runs = parseAnsi(text);
  return (
    <>
      {runs.map((r, i) =>
        isPlain(r.style) ? (
          <span key={i}>{r.text}</span>
        ) : (
          <span key={i} className="ansi-run" style={styleOf(r.style)}>
            {r.text}
          </span>
        ),
      )}
    </>
  );
});
