// Which part of the interface a path belongs to, before any screen's own table.

export type TopRoute =
  | { kind: "welcome" }
  | { kind: "public"; page: "terms" | "privacy" | "download" }
  | { kind: "callback" }
  | { kind: "join"; token: string | null }
  | { kind: "to-welcome" }
  | { kind: "app" };

const PUBLIC: Record<string, "terms" | "privacy" | "download"> = { "/terms": "terms", "/privacy": "privacy", "/download": "download" };

/** The invite token of a "/join/" path, percent-decoded; null when its escapes are malformed. */
export function joinToken(path: string): string | null {
  try {
    return decodeURIComponent(path.slice("/join/".length));
  } catch {
    return null;
  }
}

export function resolveTopRoute(path: string, signedIn: boolean): TopRoute {
  if (path === "/welcome") return { kind: "welcome" };
  if (path in PUBLIC) return { kind: "public", page: PUBLIC[path] };
  if (path === "/auth/callback") return { kind: "callback" };
  if (path.startsWith("/join/")) return { kind: "join", token: joinToken(path) };
  if (!signedIn) return { kind: "to-welcome" };
  return { kind: "app" };
}
