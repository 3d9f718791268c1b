// Dragging an epic by its header within the products list; the capability under the pointer is
// highlighted and a release over another capability files the epic there.
import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { CLICK_GUARD_MS, clampOffset, dropTarget, filesTo, isLift, type CapabilityBox, type DropTarget } from "./dragRules";

export interface EpicDragState {
  epicId: string;
  offset: number;
  target: DropTarget | null;
}

function measure(list: HTMLElement, dragged: string): CapabilityBox[] {
  return [...list.querySelectorAll<HTMLElement>("[data-capability]")].map((el) => {
    const r = el.getBoundingClientRect();
    const middles = [...el.querySelectorAll<HTMLElement>("[data-epic]")]
      .filter((e) => e.dataset.epic !== dragged)
      .map((e) => {
        const b = e.getBoundingClientRect();
        return b.top + b.height / 2;
      });
    return { id: el.dataset.capability ?? "", top: r.top, bottom: r.bottom, epicMiddles: middles };
  });
}

export function useEpicDrag(list: RefObject<HTMLElement | null>, onFile: (epicId: string, capabilityId: string) => void) {
  const [drag, setDrag] = useState<EpicDragState | null>(null);
  const endedAt = useRef(0);

  const start = useCallback(
    (e: ReactPointerEvent<HTMLElement>, epicId: string, current: string | null | undefined) => {
      if (e.button !== 0 || (e.target as HTMLElement).closest(".pj-menu, select, input")) return;
      const container = list.current;
      const epicEl = (e.currentTarget as HTMLElement).closest<HTMLElement>("[data-epic]");
      if (!container || !epicEl) return;
      const startY = e.clientY;
      const box = epicEl.getBoundingClientRect();
      const bounds = container.getBoundingClientRect();
      let lifted = false;
      let target: DropTarget | null = null;
      const move = (ev: PointerEvent) => {
        const dy = ev.clientY - startY;
        if (!lifted && !isLift(dy)) return;
        lifted = true;
        const offset = clampOffset(dy, box.top, box.bottom, bounds.top, bounds.bottom);
        target = dropTarget(measure(container, epicId), ev.clientY);
        setDrag({ epicId, offset, target });
      };
      const up = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
        window.removeEventListener("pointercancel", up);
        if (!lifted) return;
        endedAt.current = performance.now();
        setDrag(null);
        const to = filesTo(current, target);
        if (to) onFile(epicId, to);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
      window.addEventListener("pointercancel", up);
    },
    [list, onFile],
  );

  /** True for a click that merely ends a drag. */
  const justDragged = useCallback(() => performance.now() - endedAt.current < CLICK_GUARD_MS, []);
  return { drag, start, justDragged };
}
