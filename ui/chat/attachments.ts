// Which files a message may carry, and how a file becomes a `PendingAttachment`.
import type { PendingAttachment } from "./types";

export const MAX_FILES = 20;
export const MAX_IMAGE_BYTES = 5 * 1048576;
export const MAX_FILE_BYTES = 10 * 1048576;
export const MAX_MESSAGE_BYTES = 25 * 1048576;

const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);
const ACCEPTED_TYPES = new Set([
  ...IMAGE_TYPES,
  "application/pdf",
  "application/msword",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/json",
  "application/x-yaml",
  "application/yaml",
  "application/xml",
  "application/javascript",
  "application/typescript",
  "application/x-sh",
  "application/sql",
]);
const TEXT_EXTENSIONS = [
  "md", "markdown", "txt", "log", "csv", "tsv", "json", "yaml", "yml", "xml", "html", "htm", "css", "js", "ts", "tsx",
  "py", "go", "rs", "java", "c", "h", "sh", "sql", "toml", "ini", "conf",
];
const DOCX = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

/** What the file picker offers. */
export const PICKER_ACCEPT =
  "image/png,image/jpeg,image/gif,image/webp,application/pdf,.doc,.docx,text/*," + TEXT_EXTENSIONS.map((e) => `.${e}`).join(",");

export type CheckMode = "chat" | "session";

/** The part of a file the checks read. */
export interface FileFacts {
  name: string;
  type: string;
  size: number;
}

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
};

const hasTextExtension = (name: string) => TEXT_EXTENSIONS.includes(extensionOf(name));

export function isAcceptedKind(file: FileFacts): boolean {
  const type = file.type.toLowerCase();
  if (ACCEPTED_TYPES.has(type) || type.startsWith("text/")) return true;
  const ext = extensionOf(file.name);
  return hasTextExtension(file.name) || ext === "doc" || ext === "docx";
}

const mib = (bytes: number) => (bytes / 1048576).toFixed(1);

export interface CheckResult<F> {
  accepted: F[];
  skipped: string[];
}

/** Runs the checks on new files in order, counting from what is already attached. */
export function checkAttachments<F extends FileFacts>(attached: Array<Pick<FileFacts, "size">>, incoming: F[], mode: CheckMode = "chat"): CheckResult<F> {
  let count = attached.length;
  let total = attached.reduce((sum, f) => sum + f.size, 0);
  const accepted: F[] = [];
  const skipped: string[] = [];
  for (const file of incoming) {
    const limit = IMAGE_TYPES.has(file.type.toLowerCase()) ? MAX_IMAGE_BYTES : MAX_FILE_BYTES;
    if (mode === "chat" && !isAcceptedKind(file)) skipped.push(`${file.name} — unsupported type (images, PDF, Word or text)`);
    else if (file.size > limit) skipped.push(`${file.name} — ${mib(file.size)} MB, over the ${limit / 1048576} MB limit`);
    else if (count >= MAX_FILES) skipped.push(`${file.name} — over ${MAX_FILES} files per message`);
    else if (total + file.size > MAX_MESSAGE_BYTES) skipped.push(`${file.name} — would pass 25 MB in one message`);
    else {
      accepted.push(file);
      count += 1;
      total += file.size;
    }
  }
  return { accepted, skipped };
}

/** The type a file is sent with: its own, lower-cased, else one judged from its name. */
export function mimeFor(file: Pick<FileFacts, "name" | "type">): string {
  if (file.type) return file.type.toLowerCase();
  const ext = extensionOf(file.name);
  if (hasTextExtension(file.name)) return "text/plain";
  if (ext === "docx") return DOCX;
  if (ext === "doc") return "application/msword";
  return "application/octet-stream";
}

/** Standard Base64 of bytes, in slices so that large files do not overflow the argument list. */
export function base64Of(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

/** Reads a file and prepares it for sending. */
export async function encodeAttachment(file: File): Promise<PendingAttachment> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return { name: file.name, mime: mimeFor(file), data_b64: base64Of(bytes), size: file.size };
}

/** Files not already attached (a file with the same name and size counts as the same). */
export function newFilesOnly<F extends FileFacts>(attached: Array<Pick<FileFacts, "name" | "size">>, incoming: F[]): F[] {
  return incoming.filter((f) => !attached.some((a) => a.name === f.name && a.size === f.size));
}
