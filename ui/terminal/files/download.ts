// Downloading a worktree file: read again under the larger cap, refuse what was cut, save the rest.
import { downloadName, saveBlob } from "../../runs/download";
import { DOWNLOAD_MAX_BYTES, fetchWorktreeFile } from "../wire/endpoints";
import { readCapMessage } from "./fileRules";

export class ReadCapError extends Error {}

/** Saves the file through the page's download handling; throws `ReadCapError` when it is over 2 MB. */
export async function downloadWorktreeFile(slug: string, path: string): Promise<void> {
  const res = await fetchWorktreeFile(slug, path, DOWNLOAD_MAX_BYTES);
  if (res.headers.get("x-file-truncated") === "true") {
    await res.body?.cancel().catch(() => undefined);
    throw new ReadCapError(readCapMessage());
  }
  const bytes = await res.arrayBuffer();
  saveBlob(new Blob([bytes], { type: res.headers.get("content-type") ?? "application/octet-stream" }), downloadName(path));
}
