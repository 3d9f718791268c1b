// How a worktree file is read: as text, as image bytes, or not at all; and the size shown.

const TEXT_TYPES = new Set([
  "application/json",
  "application/yaml",
  "application/x-yaml",
  "application/toml",
  "application/xml",
  "application/sql",
  "application/x-sql",
  "application/javascript",
  "application/x-sh",
  "image/svg+xml",
]);

/** The bare MIME type: before any ";", trimmed, lower-case. */
export const bareMime = (contentType: string | null | undefined): string => (contentType ?? "").split(";")[0]!.trim().toLowerCase();

export type FileReading = "text" | "image" | "none";

export function fileReading(contentType: string | null | undefined, binary: boolean): FileReading {
  const mime = bareMime(contentType);
  if (!binary && (mime.startsWith("text/") || TEXT_TYPES.has(mime))) return "text";
  if (mime.startsWith("image/")) return "image";
  return "none";
}

/** `x-file-size` when it is a positive number, else the bytes received. */
export function shownSize(header: string | null | undefined, received: number): number {
  const size = Number(header);
  return header != null && header.trim() !== "" && Number.isFinite(size) && size > 0 ? size : received;
}
