import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import ChartCard from "./ChartCard";
import { DONUT } from "./geometry";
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

  const all = (selector: string) => [...document.querySelectorAll(`.hcxch-body ${selector}`)];
  const texts = (selector: string) => all(selector).map((el) => el.textContent);
  const pointsOf = (d: string | null) => (d ?? "").match(/[ML]/g)?.length ?? 0;

  // What each kind must draw from a small spec: its marks, one per value, and its labels.
  it.each<[string, string, () => void]>([
    [
      "line",
      '{"type":"line","x":["mon","tue","wed"],"y":[4,8,6],"xLabel":"day","yLabel":"runs"}',
      () => {
        expect(pointsOf(all(".hcxch-line")[0]!.getAttribute("d"))).toBe(3);
        expect(all(".hcxch-area")).toHaveLength(1);
        expect(texts(".hcxch-label")).toEqual(["mon", "tue", "wed"]);
        expect(texts(".hcxch-axis-label")).toEqual(["day", "runs"]);
      },
    ],
    [
      "line of one value",
      '{"type":"line","y":[4]}',
      () => {
        expect(pointsOf(all(".hcxch-line")[0]!.getAttribute("d"))).toBe(1);
        expect(texts(".hcxch-label")).toEqual(["0"]);
      },
    ],
    [
      "columns",
      '{"type":"columns","items":[["a",-3],["b",5]]}',
      () => {
        const cols = all(".hcxch-col");
        expect(cols).toHaveLength(2);
        expect(cols.map((c) => c.getAttribute("fill"))).toEqual(["rgba(1,123,241,.75)", "#BADDFE"]);
        expect(texts(".hcxch-label")).toEqual(["a", "b"]);
        expect(all(".hcxch-base")).toHaveLength(1);
      },
    ],
    [
      "bars",
      '{"type":"bars","unit":"ms","items":[["api",4],["db",1]]}',
      () => {
        expect(texts(".hcxch-bar-label")).toEqual(["api", "db"]);
        expect(all(".hcxch-bar-fill").map((el) => (el as HTMLElement).style.width)).toEqual(["100%", "25%"]);
        expect(texts(".hcxch-bar-value")).toEqual(["4 ms", "1 ms"]);
        expect(all(".hcxch-bar--max")).toHaveLength(1);
      },
    ],
    [
      "donut",
      '{"type":"donut","center":"4","items":[["a",1],["b",3]]}',
      () => {
        const slices = all("circle[stroke]");
        expect(slices).toHaveLength(2);
        const [one, three] = slices.map((c) => Number(c.getAttribute("stroke-dasharray")!.split(" ")[0]));
        // The slices share the ring as 1 to 3, less the gap after each.
        expect(one! + DONUT.gap).toBeCloseTo((2 * Math.PI * DONUT.radius) / 4, 3);
        expect(three! + DONUT.gap).toBeCloseTo((3 * 2 * Math.PI * DONUT.radius) / 4, 3);
        expect(texts(".hcxch-legend-label")).toEqual(["a", "b"]);
        expect(texts(".hcxch-center")).toEqual(["4"]);
      },
    ],
    [
      "scatter",
      '{"type":"scatter","points":[[-2,-1],[3,4]],"trend":true}',
      () => {
        expect(all(".hcxch-dot")).toHaveLength(2);
        expect(all(".hcxch-trend")).toHaveLength(1);
      },
    ],
    [
      "sparks",
      '{"type":"sparks","items":[{"label":"cpu","value":"40%","delta":"+2","points":[1,3,2]}]}',
      () => {
        expect(texts(".hcxch-spark-label")).toEqual(["cpu"]);
        expect(texts(".hcxch-spark-delta")).toEqual(["+2"]);
        expect(all(".hcxch-spark-line polyline")[0]!.getAttribute("points")!.split(" ")).toHaveLength(3);
      },
    ],
  ])("draws a %s chart", (_kind, src, drawn) => {
    card(src);
    drawn();
  });
});
