/**
 * Tells which of the watched elements come near what their scroll container shows: within
 * NEAR_PX above or below it. Where the platform has no IntersectionObserver there is no watch,
 * and callers draw everything.
 */

export const NEAR_PX = 1200;

export interface NearWatch {
  /** Watches an element under a key; answers the function that stops watching it. */
  watch(element: Element, key: number): () => void;
  stop(): void;
}

/** The closest ancestor that scrolls vertically, or null for the page itself. */
export function scrollContainer(element: Element): Element | null {
  for (let e = element.parentElement; e && e !== document.body && e !== document.documentElement; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if (overflow === "auto" || overflow === "scroll" || overflow === "overlay") return e;
  }
  return null;
}

export function createNearWatch(onNear: (keys: number[]) => void): NearWatch | null {
  if (typeof IntersectionObserver === "undefined") return null;
  let observer: IntersectionObserver | null = null;
  const keys = new WeakMap<Element, number>();
  return {
    watch(element, key) {
      keys.set(element, key);
      observer ??= new IntersectionObserver(
        (entries) => {
          const near = entries.flatMap((e) => (e.isIntersecting ? [keys.get(e.target)!] : []));
          if (near.length > 0) onNear(near);
        },
        { root: scrollContainer(element), rootMargin: `${NEAR_PX}px 0px` },
      );
      observer.observe(element);
      const current = observer;
      return () => current.unobserve(element);
    },
    stop() {
      observer?.disconnect();
      observer = null;
    },
  };
}
