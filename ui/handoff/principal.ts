// Who the operator is and where a packet lives, read locally from the session: the
// token's own subject and the active workspace. With either missing, nothing is polled,
// sent, picked up or rejected: there is no stand-in identity or workspace.

function base64UrlJson(part: string): unknown {
  const b64 = part.replace(/-/g, "+").replace(/_/g, "/");
  const padded = b64 + "=".repeat((4 - (b64.length % 4)) % 4);
  const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
  return JSON.parse(new TextDecoder().decode(bytes));
}

/** The trimmed `sub` claim of an access token, or null when there is no token or no readable claim. */
export function tokenSubject(token: string | null | undefined): string | null {
  if (!token) return null;
  const part = token.split(".")[1];
  if (!part) return null;
  try {
    const claims = base64UrlJson(part);
    const sub = claims && typeof claims === "object" ? (claims as Record<string, unknown>).sub : undefined;
    const trimmed = typeof sub === "string" ? sub.trim() : "";
    return trimmed === "" ? null : trimmed;
  } catch {
    return null;
  }
}

/** The workspace a packet is sent in: the active one, or null while none is established ("new"). */
export function packetWorkspace(activeWorkspaceId: string | null | undefined): string | null {
  return activeWorkspaceId && activeWorkspaceId !== "new" ? activeWorkspaceId : null;
}
