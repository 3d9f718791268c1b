import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MarkdownRich } from "./MarkdownRich";

// The platform's view watch, stood in for: tests say which watched elements came near.
class FakeObserver {
  static all: FakeObserver[] = [];
  watched = new Set<Element>();
  constructor(
    private readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  bring(els: Element[]) {
    this.callback(
      els.map((target) => ({ target, isIntersecting: true }) as IntersectionObserverEntry),
      this as unknown as IntersectionObserver,
    );
  }
}

const paragraphs = (n: number, tag = "") => Array.from({ length: n }, (_, i) => `Paragraph ${i} with **bold ${i}${tag}** and \`code\` ${"word ".repeat(6)}`);
const waiting = (c: HTMLElement) => [...c.querySelectorAll<HTMLElement>(".md-pending")];
const bolds = (c: HTMLElement) => [...c.querySelectorAll("p strong")].map((b) => b.textContent);
const settle = () => act(() => vi.advanceTimersByTimeAsync(20));

describe("a long text where the platform tells what is near the view", () => {
  beforeEach(() => {
    FakeObserver.all = [];
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("draws the first slice and the last block, and leaves the rest as whole plain text until it comes near", async () => {
    const text = paragraphs(900, "a").join("\n\n");
    const { container } = render(<MarkdownRich text={text} />);
    await settle();
    await settle();
    const before = waiting(container);
    expect(before.length).toBeGreaterThan(0);
    expect(bolds(container)).toContain("bold 899a");
    // Nothing near waits: the view is not busy, and the waiting text is all there.
    expect(container.querySelector(".md-rich")).not.toHaveAttribute("aria-busy");
    expect(container.textContent).toContain("Paragraph 450 with **bold 450a**");

    const [observer] = FakeObserver.all;
    expect(observer!.watched.size).toBe(before.length);
    const target = before[Math.floor(before.length / 2)]!;
    const name = /\*\*(bold \d+a)\*\*/.exec(target.textContent!)![1]!;
    await act(async () => observer!.bring([target]));
    await settle();
    expect(bolds(container)).toContain(name);
    expect(waiting(container)).toHaveLength(before.length - 1);
    expect(observer!.watched.size).toBe(before.length - 1);
  });

  it("keeps a block drawn once it has been near, as the text goes on growing", async () => {
    const start = paragraphs(900, "b");
    const { container, rerender } = render(<MarkdownRich text={start.join("\n\n")} />);
    await settle();
    const target = waiting(container).at(-1)!;
    const name = /\*\*(bold \d+b)\*\*/.exec(target.textContent!)![1]!;
    await act(async () => FakeObserver.all[0]!.bring([target]));
    await settle();
    rerender(<MarkdownRich text={[...start, "A new paragraph"].join("\n\n")} />);
    await settle();
    expect(bolds(container)).toContain(name);
    expect(container.querySelector(".md-rich p:last-child")).toHaveTextContent("A new paragraph");
  });

  it("watches against the window, reaching 1200 px past it and past the scroll containers' edges", () => {
    render(<MarkdownRich text={paragraphs(900, "c").join("\n\n")} />);
    const { options } = FakeObserver.all[0]!;
    expect(options.root ?? null).toBeNull();
    expect(options).toMatchObject({ rootMargin: "1200px 0px", scrollMargin: "1200px 0px" });
  });
});
