import { cacheForWorkspace } from "../core/queryCache";
import { isInsideHost } from "../core/bridge";
import { installSessionExpiryWatcher } from "../core/expiryWatcher";
import { preloadRichText } from "../content/LazyMarkdownRich";
import { registerDiagramRenderers } from "../content/diagrams/register";
import { applyDisplayPrefs, getPrefs } from "./prefs";
import { installStaleAssetGuard, reloadOnceForStaleAssets } from "./staleAssets";
import { installCacheReset } from "../terminal/history/deviceCache";

/** Everything that happens once, in this order, before the first render. */
export function boot(): void {
  cacheForWorkspace(null);
  if (isInsideHost()) document.documentElement.classList.add("in-host");
  installSessionExpiryWatcher();
  installCacheReset();
  installStaleAssetGuard();
  registerDiagramRenderers();
  // The rich-text renderer is a heavy lazy chunk: start fetching it while the first screen shows.
  preloadRichText().catch((error: unknown) => reloadOnceForStaleAssets(error));
  applyDisplayPrefs(getPrefs());
  navigator.serviceWorker
    ?.getRegistrations()
    .then((all) => Promise.all(all.map((r) => r.unregister())))
    .catch(() => {});
}
