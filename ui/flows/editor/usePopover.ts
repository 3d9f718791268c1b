// A popover of the editor placed beside its anchor and closed by Escape or a press outside
// it that is not on one of the elements that may press through (chips, the menu's button).
import { useEffect, useLayoutEffect, useState, type RefObject } from "react";
import { placePopover, type Box } from "./view";

export function usePopover(ref: RefObject<HTMLElement | null>, anchor: Box, close: () => void, passThrough: string): { left: number; top: number } | null {
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const size = { w: el.offsetWidth, h: el.offsetHeight };
    setPlace(placePopover(anchor, size, { w: window.innerWidth, h: window.innerHeight }));
  }, [ref, anchor]);
  useEffect(() => {
    const onDown = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target || ref.current?.contains(target) || target.closest?.(passThrough)) return;
      close();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [ref, close, passThrough]);
  return place;
}
