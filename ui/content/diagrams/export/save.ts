import { hostBridge } from "../../../core/bridge";
import { cleanFileName } from "./naming";

export type ExportResult = "saved" | "failed";

export const DOWNLOAD_RELEASE_MS = 4000;

/** The Base64 payload of a data URL: everything after its first comma. */
export function dataUrlBase64(dataUrl: string): string {
  const comma = dataUrl.indexOf(",");
  return comma < 0 ? "" : dataUrl.slice(comma + 1);
}

/**
 * Saves PNG bytes given as a data URL: through the host's `save_diagram_png` when the page runs
 * inside it, else as a browser download named like the host's file.
 */
export async function savePng(dataUrl: string, name: string): Promise<ExportResult> {
  const fileName = `${name}.png`;
  const base64 = dataUrlBase64(dataUrl);
  if (base64 === "") return "failed";
  const bridge = hostBridge();
  if (bridge) {
    try {
      await bridge.invoke("save_diagram_png", { name: fileName, dataBase64: base64 });
      return "saved";
    } catch {
      return "failed";
    }
  }
  try {
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    const url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = cleanFileName(fileName);
    anchor.rel = "noopener";
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_RELEASE_MS);
    return "saved";
  } catch {
    return "failed";
  }
}
