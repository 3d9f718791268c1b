import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fenceHandoff, resetFenceHandoff } from "../fence-handoff";
import { registerDiagramRenderers } from "./register";

const BOXES = "┌─────┐\n│ One │\n└─────┘\n   │\n   ▼\n┌─────┐\n│ Two │\n└─────┘";

describe("fence hand-off", () => {
  beforeEach(() => registerDiagramRenderers());
  afterEach(() => {
    cleanup();
    resetFenceHandoff();
    localStorage.clear();
  });

  it.each([
    ["chart", '{"type":"line","y":[1,2]}', true],
    ["chart", '{"type":"pie","items":[["a",1]]}', false],
    ["mermaid", 'pie title T\n"a": 1', true],
    ["mermaid", 'pie\n"a": 1.2.3', false],
    ["mermaid", "xychart-beta\nline [1, 2]\nbar [3, 4]", false],
  ] as const)("a %s fence %j is a chart: %s", (lang, src, handled) => {
    expect(fenceHandoff().chart(lang, src) !== null).toBe(handled);
  });

  it("draws a recognised box picture, and none when the switch is off", async () => {
    const node = fenceHandoff().boxes(BOXES);
    expect(node).not.toBeNull();
    render(<>{node}</>);
    await act(async () => {
      await vi.dynamicImportSettled();
    });
    expect(screen.getByText("One")).toBeInTheDocument();
    localStorage.setItem("halcyr.asciiFlow", "0");
    expect(fenceHandoff().boxes(BOXES)).toBeNull();
  });

  it("leaves a lone box as a plain fence", () => {
    expect(fenceHandoff().boxes("┌───┐\n│ A │\n└───┘")).toBeNull();
  });
});
