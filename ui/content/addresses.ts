/**
 * Addresses in model-written links and images. Kept: in-app paths ("/" not followed by "/" or
 * "\", which browsers read as another origin), fragments, absolute http(s) addresses and plain
 * mailto addresses. Everything else becomes "" (a dead link, an image chip without a source).
 */

/** Browsers drop tabs and line breaks inside addresses, so they are dropped before judging. */
function clean(address: string): string {
  return address.replace(/[\t\n\r]/g, "").trim();
}

export function isInApp(address: string): boolean {
  const a = clean(address);
  return a.startsWith("/") && a[1] !== "/" && a[1] !== "\\";
}

export function isExternal(address: string): boolean {
  return /^https?:\/\/[^/\\\s]/i.test(clean(address));
}

const MAILTO = /^mailto:[^\s@]+@[^\s@]+$/i;

export function keepAddress(address: string | null | undefined): string {
  if (!address) return "";
  const a = clean(address);
  if (a.startsWith("#") || isInApp(a) || isExternal(a) || MAILTO.test(a)) return a;
  return "";
}

/** The name an image chip shows: the last path segment, else the alternative text, else "image". */
export function imageName(address: string, alt: string): string {
  const path = address.split(/[?#]/, 1)[0] ?? "";
  const segment = path.split("/").filter(Boolean).pop() ?? "";
  const isHostOnly = /^https?:$/i.test(path.split("/")[0] ?? "") && path.split("/").filter(Boolean).length <= 2;
  let name = isHostOnly ? "" : segment;
  try {
    name = decodeURIComponent(name);
  } catch {
    // keep the segment as written
  }
  return name || alt.trim() || "image";
}

/**
 * Whether an image may be loaded in the background to learn its size. Only in-app addresses
 * are: an image of another origin is never fetched, so a model cannot make the client call out.
 */
export function mayLoadImage(address: string): boolean {
  return address !== "" && isInApp(address);
}
