// Offering bytes to the user as a download, and the names they land under.

/**
 * The last non-empty "/"-segment, trimmed ("download" when there is none), with `extension`
 * appended unless the name already ends in a dot and 1 to 8 letters or digits.
 */
export function downloadName(path: string, extension = ""): string {
  const segments = path.split("/").map((s) => s.trim()).filter((s) => s !== "");
  const name = segments[segments.length - 1] ?? "download";
  if (extension === "" || /\.[A-Za-z0-9]{1,8}$/.test(name)) return name;
  return name + extension;
}

/**
 * Offers the bytes as a download under `name` through the page's own download handling (in the
 * desktop window this lands in Downloads); the object address is released right after.
 */
export function saveBlob(bytes: Blob, name: string): void {
  const url = URL.createObjectURL(bytes);
  try {
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.rel = "noopener";
    a.style.display = "none";
    document.body.appendChild(a);
    a.click();
    a.remove();
  } finally {
    // Release after the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}
