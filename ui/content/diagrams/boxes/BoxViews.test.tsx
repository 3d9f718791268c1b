import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import BoxFlowView from "./BoxFlowView";
import BoxGraphView from "./BoxGraphView";
import { recogniseStageFlow } from "./flow";
import { recogniseBoxGraph } from "./graph";

const FLOW = "┌───────┐\n│ <b>In │\n└───────┘\n    │ next\n    ▼\n┌───────┐\n│ Out   │\n└───────┘";
const GRAPH = "┌─────┐      ┌─────┐\n│ A   │ ───▶ │ B   │\n└─────┘      └─────┘";

describe("box-drawing views", () => {
  afterEach(cleanup);

  it("draws the stages with their caption and switches to the text", () => {
    render(<BoxFlowView source={FLOW} flow={recogniseStageFlow(FLOW)!} />);
    expect(screen.getByText("2 stages")).toBeInTheDocument();
    expect(screen.getByText("<b>In")).toBeInTheDocument();
    expect(screen.getByText("next")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "as text" }));
    expect(screen.getByRole("button", { name: "as cards" })).toHaveAttribute("aria-pressed", "true");
    expect(document.querySelector("pre")?.textContent).toBe(FLOW);
  });

  it("draws a graph on the text's grid with its summary", () => {
    render(<BoxGraphView source={GRAPH} graph={recogniseBoxGraph(GRAPH)!} />);
    expect(screen.getByText("(2 nodes · 1 link)")).toBeInTheDocument();
    const drawing = document.querySelector(".agr-drawing") as HTMLElement;
    expect(drawing.style.width).toBe(`${20 * 8.4 + 24}px`);
    fireEvent.pointerEnter(screen.getByText("A").closest(".agr-node")!);
    expect(screen.getByText("B").closest(".agr-node")).toHaveClass("agr-box--lit");
  });
});
