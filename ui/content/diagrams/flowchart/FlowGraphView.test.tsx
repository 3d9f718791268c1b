import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../layout/client", () => ({ requestLayout: vi.fn() }));

import { requestLayout } from "../layout/client";
import type { LayoutAnswer } from "../layout/layered";
import FlowGraphView, { DRAWN_PER_FRAME, GRID_AFTER_MS } from "./FlowGraphView";
import { parseFlowchart } from "./model";

const chain = (count: number) => "flowchart TD\n" + Array.from({ length: count - 1 }, (_, i) => `n${i} --> n${i + 1}`).join("\n");

/** Every node placed at (1000 + 10 i, 500). */
const answerFor = (count: number): LayoutAnswer => ({
  nodes: Object.fromEntries(Array.from({ length: count }, (_, i) => [`n${i}`, { x: 1000 + 10 * i, y: 500 }])),
  groups: {},
  width: 3000,
  height: 700,
});

let answer: { resolve: (a: LayoutAnswer) => void; reject: (e: Error) => void };

function draw(count: number) {
  const source = chain(count);
  const view = render(<FlowGraphView source={source} model={parseFlowchart(source)!} variant="inline" onOpen={() => undefined} />);
  const drawing = view.container.querySelector(".hcx-flowf-drawing")!;
  const nodes = () => [...view.container.querySelectorAll<HTMLElement>(".hcx-flowf-node")];
  return { drawing, nodes };
}

const frames = async (n: number) => {
  for (let i = 0; i < n; i++) {
    await act(async () => {
      vi.advanceTimersByTime(16);
    });
  }
};

describe("FlowGraphView placement", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(requestLayout).mockImplementation(() => new Promise((resolve, reject) => (answer = { resolve, reject })));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("draws nothing while the layout works, then the nodes where it placed them, never on the grid", async () => {
    const { drawing, nodes } = draw(3);
    expect(nodes()).toHaveLength(0);
    expect(drawing).toHaveAttribute("aria-busy", "true");
    await act(async () => answer.resolve(answerFor(3)));
    expect(nodes().map((n) => [n.style.left, n.style.top])).toEqual([
      ["1000px", "500px"],
      ["1010px", "500px"],
      ["1020px", "500px"],
    ]);
    expect(drawing).toHaveAttribute("aria-busy", "false");
    await act(async () => {
      vi.advanceTimersByTime(GRID_AFTER_MS);
    });
    expect(nodes()[0]!.style.left).toBe("1000px");
  });

  it("shows the grid once the wait runs out, and moves the nodes when the layout answers", async () => {
    const { drawing, nodes } = draw(3);
    await act(async () => {
      vi.advanceTimersByTime(GRID_AFTER_MS - 1);
    });
    expect(nodes()).toHaveLength(0);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    // Two columns: n0 and n1 side by side, n2 below.
    expect(nodes().map((n) => [n.style.left, n.style.top])).toEqual([
      ["24px", "24px"],
      ["344px", "24px"],
      ["24px", "134px"],
    ]);
    expect(drawing).toHaveAttribute("aria-busy", "true");
    await act(async () => answer.resolve(answerFor(3)));
    expect(nodes()[2]!.style.left).toBe("1020px");
    expect(drawing).toHaveAttribute("aria-busy", "false");
  });

  it("keeps the grid when the layout fails", async () => {
    const { drawing, nodes } = draw(2);
    await act(async () => answer.reject(new Error("layout failed")));
    expect(nodes().map((n) => n.style.left)).toEqual(["24px", "344px"]);
    expect(drawing).toHaveAttribute("aria-busy", "false");
  });

  it("mounts a large drawing a part per frame and stays busy until the last part", async () => {
    const count = 2 * DRAWN_PER_FRAME;
    const { drawing, nodes } = draw(count);
    await act(async () => answer.resolve(answerFor(count)));
    const seen = [nodes().length];
    while (drawing.getAttribute("aria-busy") === "true" && seen.length < 10) {
      await frames(1);
      seen.push(nodes().length);
    }
    // Nodes and edges together: no frame mounts more than its share, and all are drawn in the end.
    expect(seen.length).toBeGreaterThan(2);
    expect(seen[seen.length - 1]).toBe(count);
    seen.slice(1).forEach((n, i) => expect(n - seen[i]!).toBeGreaterThan(0));
    expect(Math.max(...seen.map((n, i) => n - (seen[i - 1] ?? 0)))).toBeLessThanOrEqual(DRAWN_PER_FRAME / 2 + 1);
    expect(drawing.querySelectorAll(".hcx-flowf-edge")).toHaveLength(count - 1);
  });
});
