/**
 * Numeric table columns: right-aligned, with the largest value marked. A cell is numeric when
 * it reads as a number with an optional unit and holds at least one digit ("-", "." or ","
 * alone are not numbers).
 */
const NUMBER = /^-?[\d \u00a0\u202f.,]+(?:%|ms|s|kb|mb|gb|tb|x)?$/i;

export function isNumericCell(text: string): boolean {
  return NUMBER.test(text) && /\d/.test(text);
}

/** The value of a numeric cell: spaces and commas removed, then read as a decimal number. */
export function cellValue(text: string): number {
  return parseFloat(text.replace(/[\s\u00a0\u202f,]/g, ""));
}

export interface ColumnVerdict {
  numeric: boolean;
  /** Indexes (into the given cells) of the cells holding the column's largest value. */
  maxima: number[];
}

/** Decides one column from the texts of its body cells. */
export function judgeColumn(cells: readonly string[]): ColumnVerdict {
  const filled = cells.map((c) => c.trim()).map((c, i) => ({ c, i })).filter(({ c }) => c !== "");
  if (filled.length < 2 || !filled.every(({ c }) => isNumericCell(c))) return { numeric: false, maxima: [] };
  const values = filled.map(({ c, i }) => ({ v: cellValue(c), i })).filter(({ v }) => !Number.isNaN(v));
  if (values.length === 0) return { numeric: true, maxima: [] };
  const top = Math.max(...values.map(({ v }) => v));
  return { numeric: true, maxima: values.filter(({ v }) => v === top).map(({ i }) => i) };
}
