// How the narrow frame fits the part of the page an on-screen keyboard leaves visible.

export interface ViewportBox {
  height: number;
  offsetTop: number;
}

/** Height and offset for the shell while a keyboard covers part of the window; null when none does. */
export function keyboardFit(viewport: ViewportBox | null | undefined, innerHeight: number): ViewportBox | null {
  if (!viewport) return null;
  if (innerHeight - viewport.height > 1) return { height: viewport.height, offsetTop: viewport.offsetTop };
  return null;
}
