import { useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { windowRange } from "./windowing";

interface Props<T> {
  items: readonly T[];
  keyOf(item: T): string;
  render(item: T): ReactNode;
  /** The element that scrolls the list. */
  scroller: RefObject<HTMLElement | null>;
  /** Lists up to this length are drawn whole. */
  wholeUpTo?: number;
  estimate?: number;
}

interface View {
  top: number;
  height: number;
}

const OVERSCAN_PX = 800;

/** Where the scroller's visible part lies relative to the list's own top. */
function viewOf(scroller: HTMLElement, list: HTMLElement): View {
  const offset = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
  return { top: scroller.scrollTop - offset, height: scroller.clientHeight };
}

const sameView = (a: View, b: View) => a.top === b.top && a.height === b.height;

/** A list that draws only the rows near the visible part of its scroller once it grows long. */
export function WindowedList<T>({ items, keyOf, render, scroller, wholeUpTo = 150, estimate = 48 }: Props<T>) {
  const list = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ top: 0, height: 1000 });
  const [heights, setHeights] = useState<ReadonlyMap<string, number>>(new Map());
  const windowed = items.length > wholeUpTo;

  useEffect(() => {
    const el = scroller.current;
    if (!windowed || !el) return;
    const onScroll = () => {
      if (list.current) {
        const next = viewOf(el, list.current);
        setView((v) => (sameView(v, next) ? v : next));
      }
    };
    // Reading the geometry only here, where layout is fresh, keeps a growing list from forcing a
    // layout on every change: when the owner follows the end, moving the scroller fires this.
    el.addEventListener("scroll", onScroll, { passive: true });
    // The owner may have scrolled the pane before this listener existed (following the end of a
    // list that arrived whole): start from where it stands now.
    onScroll();
    return () => el.removeEventListener("scroll", onScroll);
  }, [windowed, scroller]);

  const observer = useRef<ResizeObserver | null>(null);
  useEffect(
    () => () => {
      observer.current?.disconnect();
      observer.current = null;
    },
    [windowed],
  );
  const measure = (el: HTMLDivElement) => {
    if (typeof ResizeObserver === "undefined") return;
    observer.current ??= new ResizeObserver((entries) => {
      setHeights((prev) => {
        let next: Map<string, number> | null = null;
        for (const e of entries) {
          const row = e.target as HTMLElement;
          const key = row.dataset.rowKey;
          if (key === undefined || !row.isConnected || prev.get(key) === row.offsetHeight) continue;
          next ??= new Map(prev);
          next.set(key, row.offsetHeight);
        }
        return next ?? prev;
      });
    });
    const ro = observer.current;
    ro.observe(el);
    return () => ro.unobserve(el);
  };

  if (!windowed) {
    return (
      <div ref={list}>
        {items.map((item) => (
          <div key={keyOf(item)} data-row-key={keyOf(item)} className="stage__item">
            {render(item)}
          </div>
        ))}
      </div>
    );
  }
  const range = windowRange(
    items.map((i) => heights.get(keyOf(i)) ?? estimate),
    view.top,
    view.height,
    OVERSCAN_PX,
  );
  return (
    <div ref={list} style={{ paddingTop: range.padTop, paddingBottom: range.padBottom }}>
      {items.slice(range.start, range.end).map((item) => (
        <div key={keyOf(item)} ref={measure} data-row-key={keyOf(item)} className="stage__item">
          {render(item)}
        </div>
      ))}
    </div>
  );
}
