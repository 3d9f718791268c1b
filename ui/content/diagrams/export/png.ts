import { savePng, type ExportResult } from "./save";
import { snapshotSvg } from "./snapshot";

export const DECODE_LIMIT_MS = 15000;
const BACKGROUND = "#030d17";

function decode(svg: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const timer = setTimeout(() => reject(new Error("decode timed out")), DECODE_LIMIT_MS);
    image.onload = () => {
      clearTimeout(timer);
      resolve(image);
    };
    image.onerror = () => {
      clearTimeout(timer);
      reject(new Error("decode failed"));
    };
    image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  });
}

/** Rasterises an element at its natural size (times `scale`) and saves it as "<name>.png". */
export async function exportDiagramPng(element: HTMLElement, name: string, scale = 2): Promise<ExportResult> {
  try {
    const { svg, width, height } = await snapshotSvg(element);
    if (width <= 0 || height <= 0) return "failed";
    const canvas = document.createElement("canvas");
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
    const context = canvas.getContext("2d");
    if (!context) return "failed";
    context.fillStyle = BACKGROUND;
    context.fillRect(0, 0, canvas.width, canvas.height);
    const image = await decode(svg);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const dataUrl = canvas.toDataURL("image/png");
    if (!dataUrl.startsWith("data:image/png")) return "failed";
    return await savePng(dataUrl, name);
  } catch {
    return "failed";
  }
}
