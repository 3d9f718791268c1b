/**
 * Tells which of the watched elements come near the view: within NEAR_PX above or below what the
 * window shows, and what any scroll container around them shows (where the platform extends
 * scroll containers' clips by a scroll margin; elsewhere, what they show). Where the platform has
 * no IntersectionObserver there is no watch, and callers draw everything.
 */

export const NEAR_PX = 1200;

export interface NearWatch {
  /** Watches an element under a key; answers the function that stops watching it. */
  watch(element: Element, key: number): () => void;
  stop(): void;
}

export function createNearWatch(onNear: (keys: number[]) => void): NearWatch | null {
  if (typeof IntersectionObserver === "undefined") return null;
  let observer: IntersectionObserver | null = null;
  const keys = new WeakMap<Element, number>();
  return {
    watch(element, key) {
      keys.set(element, key);
      // The window is the root: a scroll container that is not yet held to its height (its styles
      // still loading) would otherwise count everything it holds as near.
      observer ??= new IntersectionObserver(
        (entries) => {
          const near = entries.flatMap((e) => (e.isIntersecting ? [keys.get(e.target)!] : []));
          if (near.length > 0) onNear(near);
        },
        { rootMargin: `${NEAR_PX}px 0px`, scrollMargin: `${NEAR_PX}px 0px` } as IntersectionObserverInit,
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
