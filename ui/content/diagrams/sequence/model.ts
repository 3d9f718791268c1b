/** The sequence subset: participants, messages with activations, notes, frames and dividers. */

export interface Participant {
  id: string;
  label: string;
}
export type Row =
  | { kind: "message"; from: number; to: number; text: string; dashed: boolean; activate: boolean; deactivate: boolean }
  | { kind: "note"; participants: number[]; text: string }
  | { kind: "barStart"; participant: number }
  | { kind: "barEnd"; participant: number }
  | { kind: "frameStart"; keyword: string; caption: string; hidden: boolean }
  | { kind: "divider"; caption: string }
  | { kind: "frameEnd" };

export interface SequenceModel {
  participants: Participant[];
  rows: Row[];
  title?: string;
}

const ARROWS = ["-->>", "->>", "--x", "-x", "--)", "-)", "-->", "->"];
const ARROW_RE = ARROWS.map((a) => a.replace(/[-()>x]/g, (c) => (c === "-" ? "-" : `\\${c}`))).join("|");
const MESSAGE = new RegExp(`^(.+?)\\s*(${ARROW_RE})\\s*([+-]?)\\s*([^:]+?)\\s*:\\s?(.*)$`);
const FRAMES = /^(par|alt|opt|loop|critical|break|rect|box)(?:\s+(.*))?$/i;
const DIVIDER = /^(and|else|option)(?:\s+(.*))?$/i;

const oneLine = (text: string) => text.replace(/<br\s*\/?>/gi, " ").replace(/\s+/g, " ").trim();
const labelText = (text: string) =>
  text
    .replace(/<br\s*\/?>/gi, "\n")
    .split("\n")
    .map((l) => l.replace(/\s+/g, " ").trim())
    .join("\n")
    .trim();

export function parseSequence(source: string): SequenceModel {
  const participants: Participant[] = [];
  const rows: Row[] = [];
  let title: string | undefined;
  let openFrames = 0;
  const index = (name: string, label?: string): number => {
    const id = name.trim();
    let i = participants.findIndex((p) => p.id === id);
    if (i < 0) {
      participants.push({ id, label: label !== undefined ? labelText(label) : id });
      i = participants.length - 1;
    } else if (label !== undefined) {
      participants[i]!.label = labelText(label);
    }
    return i;
  };
  for (const raw of source.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === "" || /^sequenceDiagram/i.test(line) || line.startsWith("%%") || /^autonumber/i.test(line)) continue;
    let m: RegExpExecArray | null;
    if ((m = /^(?:participant|actor)\s+(.+)$/i.exec(line))) {
      const as = /^(.+?)\s+as\s+(.+)$/i.exec(m[1]!);
      if (as) index(as[1]!, as[2]!);
      else index(m[1]!);
    } else if ((m = /^title(?:\s*:|\s)\s*(.*)$/i.exec(line))) {
      title = oneLine(m[1]!);
    } else if ((m = /^note\s+(?:over|right\s+of|left\s+of)\s+([^:]+):(.*)$/i.exec(line))) {
      const ids = m[1]!.split(",").map((s) => s.trim()).filter((s) => s !== "");
      if (ids.length > 0) rows.push({ kind: "note", participants: ids.map((id) => index(id)), text: oneLine(m[2]!) });
    } else if ((m = /^(activate|deactivate)\s+(.+)$/i.exec(line))) {
      const p = index(m[2]!);
      rows.push(m[1]!.toLowerCase() === "activate" ? { kind: "barStart", participant: p } : { kind: "barEnd", participant: p });
    } else if ((m = FRAMES.exec(line))) {
      const keyword = m[1]!.toLowerCase();
      rows.push({ kind: "frameStart", keyword, caption: oneLine(m[2] ?? ""), hidden: keyword === "rect" || keyword === "box" });
      openFrames++;
    } else if ((m = DIVIDER.exec(line))) {
      if (openFrames > 0) rows.push({ kind: "divider", caption: oneLine(m[2] ?? "") });
    } else if (/^end$/i.test(line)) {
      if (openFrames > 0) {
        rows.push({ kind: "frameEnd" });
        openFrames--;
      }
    } else if ((m = MESSAGE.exec(line))) {
      const from = index(m[1]!);
      const to = index(m[4]!);
      rows.push({
        kind: "message",
        from,
        to,
        text: oneLine(m[5]!),
        dashed: m[2]!.startsWith("--"),
        activate: m[3] === "+",
        deactivate: m[3] === "-",
      });
    }
  }
  for (; openFrames > 0; openFrames--) rows.push({ kind: "frameEnd" });
  const model: SequenceModel = { participants, rows };
  if (title !== undefined) model.title = title;
  return model;
}
