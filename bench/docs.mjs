// Writes a benchmark's results into docs/benchmarks.md: a section's own text (## heading, up to
// its first subsection) or a subsection (### heading) is replaced where it stands, so each half
// of a benchmark rewrites only its own part; a missing subsection goes at the end of its section.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const docs = join(resolve(dirname(fileURLToPath(import.meta.url)), ".."), "docs", "benchmarks.md");

/** Where the part of `text` that starts at `start` ends: the next heading of `level` or above. */
function partEnd(text, start, level) {
  const next = new RegExp(`\\n#{2,${level}} `, "g");
  next.lastIndex = start + 1;
  return next.exec(text)?.index ?? text.length;
}

/**
 * `text` with the part headed `heading` (its first line, "## …" or "### …") replaced by `part`;
 * a new subsection is placed at the end of the section headed `parent`, a new section at the end.
 */
export function replacePart(text, heading, part, parent) {
  const start = text.indexOf(`${heading}\n`);
  if (start !== -1) return text.slice(0, start) + part + text.slice(partEnd(text, start, 3)).replace(/^\n/, "");
  const section = parent ? text.indexOf(`${parent}\n`) : -1;
  if (section === -1) return `${text.trimEnd()}\n\n${part}`;
  const end = partEnd(text, section, 2);
  return `${text.slice(0, end).trimEnd()}\n\n${part}${text.slice(end).replace(/^\n/, "")}`;
}

/** Prints `part` (headed `heading`) and puts it into docs/benchmarks.md in place of the old one. */
export function publish(heading, part, parent) {
  const text = `${part.trimEnd()}\n\n`;
  process.stdout.write(text);
  const before = existsSync(docs) ? readFileSync(docs, "utf8") : "# Benchmarks\n";
  writeFileSync(docs, replacePart(before, heading, text, parent));
}
