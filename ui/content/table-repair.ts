import { mapProse } from "./fences";

const GAP = /\|[ \t]+\|/;
const DELIMITER_CELL = /\|[ \t]*:?-+:?[ \t]*(?=\|)/;

/**
 * Models sometimes write a whole table on one line, rows joined by "| |". Such a line
 * (it starts with a pipe, has a pipe-spaces-pipe gap and a delimiter cell) is split into
 * one line per row. Fenced blocks are left alone.
 */
export function repairOneLineTables(text: string): string {
  return mapProse(text, (prose) =>
    prose
      .split("\n")
      .map((line) =>
        line.startsWith("|") && GAP.test(line) && DELIMITER_CELL.test(line)
          ? line.replace(/\|[ \t]+\|/g, "|\n|")
          : line,
      )
      .join("\n"),
  );
}
