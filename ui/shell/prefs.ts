// The operator's device preferences: a small observable store persisted under `halcyr_prefs`.
// Each stored field is validated on load; a field that fails takes its default.

export interface Prefs {
  reduceMotion: boolean;
  density: "comfortable" | "compact";
  theme: "dark" | "dim" | "system";
  defaultModel: string;
  dictationLang: "ru-RU" | "en-US";
  emailDigests: boolean;
  runNotifications: boolean;
  bypassPermissions: boolean;
  role: string;
}

export const PREFS_KEY = "halcyr_prefs";

export const DEFAULT_PREFS: Readonly<Prefs> = Object.freeze({
  reduceMotion: false,
  density: "comfortable",
  theme: "dark",
  defaultModel: "Opus 4.8",
  dictationLang: "ru-RU",
  emailDigests: true,
  runNotifications: true,
  bypassPermissions: false,
  role: "",
});

const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;
const flag = (value: unknown, fallback: boolean) => (typeof value === "boolean" ? value : fallback);

/** A stored record (anything JSON may hold) read field by field against the defaults. */
export function validatePrefs(stored: unknown): Prefs {
  const r = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const d = DEFAULT_PREFS;
  return {
    reduceMotion: flag(r.reduceMotion, d.reduceMotion),
    density: oneOf(r.density, ["comfortable", "compact"] as const, d.density),
    theme: oneOf(r.theme, ["dark", "dim", "system"] as const, d.theme),
    defaultModel: typeof r.defaultModel === "string" && r.defaultModel.trim() !== "" ? r.defaultModel : d.defaultModel,
    dictationLang: oneOf(r.dictationLang, ["ru-RU", "en-US"] as const, d.dictationLang),
    emailDigests: flag(r.emailDigests, d.emailDigests),
    runNotifications: flag(r.runNotifications, d.runNotifications),
    bypassPermissions: flag(r.bypassPermissions, d.bypassPermissions),
    role: typeof r.role === "string" ? r.role : d.role,
  };
}

function load(): Prefs {
  try {
    return validatePrefs(JSON.parse(localStorage.getItem(PREFS_KEY) ?? "null"));
  } catch {
    return { ...DEFAULT_PREFS };
  }
}

let current: Prefs = load();
const listeners = new Set<() => void>();

export function getPrefs(): Prefs {
  return current;
}

/** Puts the display markers on the root element: reduce-motion, and the density. */
export function applyDisplayPrefs(prefs: Prefs, root: HTMLElement = document.documentElement): void {
  root.classList.toggle("reduce-motion", prefs.reduceMotion);
  root.dataset.density = prefs.density;
}

export function updatePrefs(fields: Partial<Prefs>): void {
  current = validatePrefs({ ...current, ...fields });
  try {
    localStorage.setItem(PREFS_KEY, JSON.stringify(current));
  } catch {
    // A full or refused storage keeps the preferences for this page's life only.
  }
  applyDisplayPrefs(current);
  for (const listener of [...listeners]) listener();
}

export function subscribePrefs(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Reads the stored record again; for tests. */
export function reloadPrefs(): void {
  current = load();
}
