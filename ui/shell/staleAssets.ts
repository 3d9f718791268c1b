// A screen bundle that no longer exists after an update: reload once per window.

export const RELOAD_FLAG = "hcx:preload-reloaded";

const STALE_TEXTS = [
  "importing a module script failed",
  "failed to fetch dynamically imported module",
  "error loading dynamically imported module",
];

export function isStaleAssetError(error: unknown): boolean {
  const text =
    error instanceof Error ? `${error.name}: ${error.message}` : `${(error as { name?: unknown })?.name ?? "Error"}: ${String((error as { message?: unknown })?.message ?? error)}`;
  const lower = text.toLowerCase();
  return STALE_TEXTS.some((t) => lower.includes(t)) || text.includes("_result.default");
}

export interface Reloader {
  storage: () => Storage | null;
  reload: () => void;
}

const pageReloader: Reloader = {
  storage: () => {
    try {
      return window.sessionStorage;
    } catch {
      return null;
    }
  },
  reload: () => window.location.reload(),
};

/** Reloads the page once per window; false when it already did. */
export function reloadOnce(reloader: Reloader = pageReloader): boolean {
  const storage = reloader.storage();
  try {
    if (storage?.getItem(RELOAD_FLAG)) return false;
    storage?.setItem(RELOAD_FLAG, "1");
  } catch {
    return false;
  }
  reloader.reload();
  return true;
}

export function reloadOnceForStaleAssets(error: unknown, reloader: Reloader = pageReloader): boolean {
  return isStaleAssetError(error) && reloadOnce(reloader);
}

/** A failed bundle preload never surfaces as an error; it reloads the page once instead. */
export function installStaleAssetGuard(): void {
  window.addEventListener("vite:preloadError", (event) => {
    event.preventDefault();
    reloadOnce();
  });
}
