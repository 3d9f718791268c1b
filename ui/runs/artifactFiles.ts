// Showing and saving artifact files without ever running what a model wrote.
import { KIND_EXTENSION } from "./consoleModel";
import { downloadName, saveBlob } from "./download";
import { fetchArtifactFile } from "./queries";
import type { Artifact } from "./records";

const MIME: Record<string, string> = { html: "text/html", svg: "image/svg+xml" };

/** The file as a blob of the type its kind calls for, whatever type the answer named. */
export async function artifactBlob(runId: string, artifact: Artifact, signal?: AbortSignal): Promise<Blob> {
  const blob = await fetchArtifactFile(runId, artifact.file!, signal);
  const type = MIME[artifact.kind];
  return type ? new Blob([blob], { type }) : blob;
}

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

/**
 * A page of our own that shows the artifact: html and svg inside a frame sandboxed without
 * scripts, other kinds as text. The page itself carries no script and forbids every script, so
 * opening it in a window never runs model-written code with the app's origin.
 */
export function viewerPage(artifact: Artifact, content: string): string {
  const csp = "default-src 'none'; style-src 'unsafe-inline'; img-src data: blob:; font-src data:; frame-src 'self' blob: data: about:";
  const body =
    artifact.kind === "html" || artifact.kind === "svg"
      ? `<iframe sandbox="" title="${escapeHtml(artifact.label)}" srcdoc="${escapeHtml(content)}"></iframe>`
      : `<pre>${escapeHtml(content)}</pre>`;
  return `<!doctype html><html><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="${csp}"><title>${escapeHtml(artifact.label)}</title><style>html,body{margin:0;height:100%}iframe{border:0;width:100%;height:100%}pre{margin:0;padding:16px;white-space:pre-wrap;font:13px/1.5 monospace}</style></head><body>${body}</body></html>`;
}

/** The artifact file's script-free viewer page as a local object address; the caller releases it. */
export async function artifactViewerUrl(runId: string, artifact: Artifact): Promise<string> {
  const blob = await fetchArtifactFile(runId, artifact.file!);
  const page = new Blob([viewerPage(artifact, await blob.text())], { type: "text/html" });
  return URL.createObjectURL(page);
}

/** Opens the artifact file in a new window (a browser tab) through the script-free viewer page. */
export async function openArtifact(runId: string, artifact: Artifact): Promise<void> {
  const url = await artifactViewerUrl(runId, artifact);
  window.open(url, "_blank", "noopener");
  // The new window needs the address while it loads.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

export async function downloadArtifact(runId: string, artifact: Artifact): Promise<void> {
  if (artifact.file) {
    saveBlob(await fetchArtifactFile(runId, artifact.file), downloadName(artifact.file));
    return;
  }
  if (typeof artifact.text === "string") {
    saveBlob(new Blob([artifact.text], { type: "text/plain" }), downloadName(artifact.label, KIND_EXTENSION[artifact.kind] ?? ""));
    return;
  }
  throw new Error("nothing to download");
}
