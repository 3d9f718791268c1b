// Paths of uploaded files inside a text, drawn as file chips.

export type ChipPiece = { kind: "text"; text: string } | { kind: "chip"; path: string; name: string; image: boolean };

const UPLOAD_PATH = /uploads\/\S[^\n]*?\.[A-Za-z0-9]{1,8}(?=\s|$)/g;
const IMAGE = /\.(png|jpe?g|gif|webp|svg|heic|avif)$/i;

function chip(path: string): ChipPiece {
  const name = path.slice("uploads/".length);
  return { kind: "chip", path, name, image: IMAGE.test(name) };
}

/** A text cut into plain runs and upload-path chips; a text without such paths is one plain run. */
export function uploadChips(text: string): ChipPiece[] {
  const pieces: ChipPiece[] = [];
  let at = 0;
  for (const m of text.matchAll(UPLOAD_PATH)) {
    if (m.index > at) pieces.push({ kind: "text", text: text.slice(at, m.index) });
    pieces.push(chip(m[0]));
    at = m.index + m[0].length;
  }
  if (at < text.length || pieces.length === 0) pieces.push({ kind: "text", text: text.slice(at) });
  return pieces;
}

/** Upload paths at the very end of a text, separated only by whitespace, split from the body before them. */
export function trailingReferences(text: string): { body: string; references: string[] } {
  const matches = [...text.matchAll(UPLOAD_PATH)];
  let start = text.length;
  const references: string[] = [];
  for (let i = matches.length - 1; i >= 0; i--) {
    const m = matches[i];
    const end = m.index + m[0].length;
    if (text.slice(end, start).trim() !== "") break;
    references.unshift(m[0]);
    start = m.index;
  }
  if (references.length === 0) return { body: text, references };
  return { body: text.slice(0, start).trimEnd(), references };
}
