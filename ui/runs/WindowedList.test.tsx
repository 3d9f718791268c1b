import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { useLayoutEffect, useRef } from "react";
import { WindowedList } from "./WindowedList";

afterEach(() => cleanup());

const ROWS = Array.from({ length: 1000 }, (_, i) => `row-${i}`);

/**
 * A pane that, like the run console following the end, moves its scroller in its own layout effect
 * in the very commit that first shows a long list. The page has no layout here: the pane reports
 * the scroll position it was given and a fixed height, the list's top follows the scroll, and
 * every row has the estimated height.
 */
function FollowingPane({ scrollTo }: { scrollTo: number }) {
  const pane = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = pane.current!;
    Object.defineProperty(el, "clientHeight", { value: 500, configurable: true });
    let top = 0;
    Object.defineProperty(el, "scrollTop", { get: () => top, set: (v: number) => (top = v), configurable: true });
    // The list's top moves up as the pane scrolls.
    const list = el.firstElementChild as HTMLElement;
    list.getBoundingClientRect = () => ({ top: -top }) as DOMRect;
    el.scrollTop = scrollTo;
  }, [scrollTo]);
  return (
    <div ref={pane}>
      <WindowedList items={ROWS} keyOf={(r) => r} render={(r) => <span>{r}</span>} scroller={pane} />
    </div>
  );
}

describe("WindowedList", () => {
  it.each([
    ["at the top", 0, "row-0", "row-100"],
    ["moved to the end as the list first shows", ROWS.length * 48 - 500, "row-999", "row-0"],
    ["moved to the middle", 500 * 48, "row-500", "row-0"],
  ])("draws the rows where the pane stands: %s", async (_name, scrollTo, drawn, notDrawn) => {
    const view = render(<FollowingPane scrollTo={scrollTo} />);
    expect(await view.findByText(drawn)).toBeInTheDocument();
    expect(view.queryByText(notDrawn)).toBeNull();
    expect(view.container.querySelectorAll("[data-row-key]").length).toBeLessThan(100);
  });
});
