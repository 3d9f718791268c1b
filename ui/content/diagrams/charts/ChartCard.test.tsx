import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import ChartCard from "./ChartCard";
import { parseChartFence } from "./spec";

const card = (json: string) => {
  const spec = parseChartFence(json)!;
  return render(<ChartCard source={json} spec={spec} />);
};

describe("ChartCard", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("shows kind and title, toggles to the source and back", () => {
    const src = '{"type":"bars","title":"Latency","unit":"ms","items":[["api",12345.678],["db",3.14159]]}';
    card(src);
    expect(screen.getByText("· bars — Latency")).toBeInTheDocument();
    expect(screen.getByText("12 346 ms")).toBeInTheDocument();
    const toggle = screen.getByRole("button", { name: "as text" });
    expect(toggle).toHaveAttribute("aria-pressed", "false");
    fireEvent.click(toggle);
    expect(screen.getByText(src)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "as chart" })).toHaveAttribute("aria-pressed", "true");
  });

  it("inserts model-written labels as text", () => {
    card('{"type":"donut","title":"<img src=x onerror=alert(1)>","items":[["<b>bold</b>",1]]}');
    expect(document.querySelector("img, b")).toBeNull();
    expect(screen.getByText("<b>bold</b>")).toBeInTheDocument();
  });

  it("copies the source and reads copied for 1500 ms", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const src = '{"type":"line","y":[1,2]}';
    card(src);
    const copy = screen.getByRole("button", { name: "Copy chart data" });
    await act(async () => {
      fireEvent.click(copy);
    });
    expect(writeText).toHaveBeenCalledWith(src);
    expect(copy).toHaveTextContent("copied");
    act(() => vi.advanceTimersByTime(1500));
    expect(copy).toHaveTextContent("copy");
  });

  it("reads failed when the chart cannot be exported", async () => {
    card('{"type":"columns","items":[["a",-3],["b",5]]}');
    const png = screen.getByRole("button", { name: "Download chart as PNG" });
    await act(async () => {
      fireEvent.click(png);
    });
    expect(png).toHaveTextContent("failed");
  });

  it.each([
    ['{"type":"line","y":[4]}'],
    ['{"type":"scatter","points":[[-2,-1],[3,4]],"trend":true}'],
    ['{"type":"sparks","items":[{"label":"cpu","value":"40%","delta":"+2","points":[1,3,2]}]}'],
  ])("draws %s", (src) => {
    card(src);
    expect(document.querySelector(".hcxch-body")?.childElementCount).toBe(1);
  });
});
