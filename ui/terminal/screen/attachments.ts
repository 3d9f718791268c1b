// The composer's attachments and the turn they make with the text.

export type Attachment =
  | { kind: "uploading"; id: string; name: string; size: number }
  | { kind: "file"; path: string; size: number }
  | { kind: "paste"; id: string; text: string; lines: number };

/** The name an attachment is known by, for skipping a file attached twice. */
export const attachmentName = (a: Attachment): string | null =>
  a.kind === "uploading" ? a.name : a.kind === "file" ? a.path.slice(a.path.lastIndexOf("/") + 1) : null;

export const isUploading = (list: readonly Attachment[]): boolean => list.some((a) => a.kind === "uploading");

/** The turn sent: the trimmed text, each pasted text after a blank line, then the uploaded paths. */
export function composeTurn(text: string, list: readonly Attachment[]): string {
  let out = text.trim();
  for (const a of list) if (a.kind === "paste") out = out ? `${out}\n\n${a.text}` : a.text;
  const paths = list.flatMap((a) => (a.kind === "file" ? [a.path] : []));
  if (paths.length) out = `${out} ${paths.join(" ")}`;
  return out.trim();
}

/** The toast for a failed upload. */
export const uploadFailureText = (message: string | undefined): string =>
  message?.includes("(413)") ? "Files too large to upload in one go — try fewer or smaller files." : message || "Upload failed";

/** The files of a batch whose names are not attached yet. */
export function unseenFiles<F extends { name: string }>(list: readonly Attachment[], incoming: readonly F[]): F[] {
  const names = new Set(list.map(attachmentName).filter((n): n is string => n !== null));
  return incoming.filter((f) => !names.has(f.name));
}
