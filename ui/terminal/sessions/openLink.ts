import { openExternal } from "../../core/bridge";

/** Opens an https address outside the window: the host's opener, else a new browsing context that cannot reach back. */
export async function openHttpsLink(url: string): Promise<void> {
  if (!url.startsWith("https://")) return;
  if (await openExternal(url)) return;
  window.open(url, "_blank", "noopener,noreferrer");
}
