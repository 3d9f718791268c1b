import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import SequenceView from "./SequenceView";
import { parseSequence } from "./model";

const SOURCE = "sequenceDiagram\nA->>B: first\nB-->>A: second\nNote over A: third";

function mount(variant: "inline" | "full" = "inline") {
  return render(<SequenceView source={SOURCE} model={parseSequence(SOURCE)} variant={variant} onOpen={() => undefined} />);
}

const bar = () => screen.getByRole("group", { name: "walkthrough" });

describe("SequenceView", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("reads 1 / n with no text before the walkthrough starts", () => {
    mount();
    expect(screen.getByText("(2 participants · 2 messages)")).toBeInTheDocument();
    expect(bar()).toHaveTextContent(/^1 \/ 3/);
    expect(bar().querySelector(".atseq-step-text")).toHaveTextContent("");
    expect(screen.getByRole("button", { name: "step back" })).toBeDisabled();
  });

  it("plays a step every 1700 ms and stops at the last", () => {
    mount();
    fireEvent.click(screen.getByRole("button", { name: "play" }));
    expect(bar()).toHaveTextContent("1 / 3first");
    act(() => vi.advanceTimersByTime(1700));
    expect(bar()).toHaveTextContent("2 / 3second");
    act(() => vi.advanceTimersByTime(1700));
    expect(bar()).toHaveTextContent("3 / 3third");
    expect(screen.getByRole("button", { name: "play" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "step over" })).toBeDisabled();
  });

  it("steps with the arrow keys in the full-window variant", () => {
    mount("full");
    fireEvent.click(screen.getByRole("button", { name: "▶ walkthrough" }));
    expect(bar()).toHaveTextContent("1 / 3first");
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(bar()).toHaveTextContent("2 / 3second");
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(bar()).toHaveTextContent("1 / 3first");
    expect(screen.getByRole("button", { name: "rerun" })).toBeDisabled();
  });

  it("draws in the current message's line, a dashed reply through a mask that keeps its dashes", () => {
    const { container } = mount();
    const current = () => container.querySelector(".atseq-current")!;
    fireEvent.click(screen.getByRole("button", { name: "play" }));
    expect(current().querySelector(".atseq-msg-line")).toHaveAttribute("pathLength", "1");
    expect(current().querySelector("mask")).toBeNull();
    act(() => vi.advanceTimersByTime(1700));
    expect(bar()).toHaveTextContent("2 / 3second");
    const line = current().querySelector(".atseq-msg-line")!;
    expect(line).toHaveAttribute("data-dashed");
    const mask = container.querySelector(line.getAttribute("mask")!.replace(/^url\((.*)\)$/, "$1"))!;
    expect(mask.tagName).toBe("mask");
    const reveal = mask.querySelector(".atseq-draw-mask")!;
    expect(reveal).toHaveAttribute("pathLength", "1");
    expect(reveal).toHaveAttribute("d", line.getAttribute("d"));
    // Once past, the dashed line is plain again.
    act(() => vi.advanceTimersByTime(1700));
    expect(container.querySelector(".atseq-past [data-dashed]")).not.toHaveAttribute("mask");
  });

  it("pins a participant by clicking its box", () => {
    mount();
    const box = screen.getAllByText("B")[0]!.closest("g")!;
    fireEvent.click(box);
    expect(box).toHaveClass("atseq-p--on");
    expect(screen.getAllByText("A")[0]!.closest("g")).toHaveClass("atseq-p--dim");
  });
});
