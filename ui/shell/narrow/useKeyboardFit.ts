import { useEffect, useState } from "react";
import { keyboardFit, type ViewportBox } from "./keyboardFit";

const same = (a: ViewportBox | null, b: ViewportBox | null) => a === b || (a !== null && b !== null && a.height === b.height && a.offsetTop === b.offsetTop);

/**
 * The box the narrow frame takes while an on-screen keyboard covers part of the window, following
 * the visual viewport; null when no keyboard is up. The page is kept scrolled to the top meanwhile.
 */
export function useKeyboardFit(): ViewportBox | null {
  const [fit, setFit] = useState<ViewportBox | null>(null);
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return;
    const update = () => {
      const next = keyboardFit(viewport, window.innerHeight);
      if (next) window.scrollTo(0, 0);
      setFit((current) => (same(current, next) ? current : next));
    };
    update();
    viewport.addEventListener("resize", update);
    viewport.addEventListener("scroll", update);
    return () => {
      viewport.removeEventListener("resize", update);
      viewport.removeEventListener("scroll", update);
    };
  }, []);
  return fit;
}
