import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./general", () => ({ renderGeneral: vi.fn() }));
vi.mock("../layout/client", () => ({ requestLayout: vi.fn(() => Promise.reject(new Error("no engine here"))) }));

import { renderGeneral } from "./general";
import DiagramView from "./DiagramView";

const render250 = async () => {
  await act(async () => {
    vi.advanceTimersByTime(250);
  });
  await act(async () => {
    await vi.dynamicImportSettled();
  });
};

describe("DiagramView", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.mocked(renderGeneral).mockReset();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("draws an ERD with the dedicated renderer and reports ready after 250 ms", async () => {
    const onReady = vi.fn();
    render(<DiagramView source={"erDiagram\nA ||--o{ B : has"} onReady={onReady} />);
    await act(async () => {
      vi.advanceTimersByTime(249);
    });
    expect(onReady).not.toHaveBeenCalled();
    await render250();
    expect(onReady).toHaveBeenCalledWith(expect.objectContaining({ dedicated: true }));
    expect(renderGeneral).not.toHaveBeenCalled();
    await act(async () => {
      await vi.dynamicImportSettled();
    });
    expect(screen.getByText("(2 tables · 1 relation)")).toBeInTheDocument();
  });

  it("hands an empty sequence to the general renderer instead of waiting to give up", async () => {
    vi.mocked(renderGeneral).mockResolvedValue('<svg id="drawn"></svg>');
    const onReady = vi.fn();
    render(<DiagramView source={"sequenceDiagram\n%% nothing yet"} onReady={onReady} />);
    await render250();
    expect(renderGeneral).toHaveBeenCalledWith("sequenceDiagram\n%% nothing yet");
    expect(onReady).toHaveBeenCalledWith(expect.objectContaining({ dedicated: false }));
    expect(document.getElementById("drawn")).not.toBeNull();
  });

  it("renders only the newest source and stays silent when drawing fails", async () => {
    vi.mocked(renderGeneral).mockRejectedValue(new Error("Parse error"));
    const onReady = vi.fn();
    const view = render(<DiagramView source={"classDiagram\nA"} onReady={onReady} />);
    await act(async () => {
      vi.advanceTimersByTime(100);
    });
    view.rerender(<DiagramView source={"classDiagram\nB"} onReady={onReady} />);
    await render250();
    expect(renderGeneral).toHaveBeenCalledTimes(1);
    expect(renderGeneral).toHaveBeenCalledWith("classDiagram\nB");
    expect(onReady).not.toHaveBeenCalled();
  });

  it("opens the general drawing full-window and closes on Escape", async () => {
    vi.mocked(renderGeneral).mockResolvedValue("<svg></svg>");
    let ready: { open?: () => void } | null = null;
    render(<DiagramView source="pie-less journey" onReady={(r) => (ready = r)} />);
    await render250();
    act(() => ready!.open!());
    expect(screen.getByRole("dialog", { name: "diagram" })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("zooms the full-window stage with the wheel within 0.2 … 8 and resets on double-click", async () => {
    vi.mocked(renderGeneral).mockResolvedValue("<svg></svg>");
    let ready: { open?: () => void } | null = null;
    render(<DiagramView source="journey" onReady={(r) => (ready = r)} />);
    await render250();
    act(() => ready!.open!());
    const stage = document.querySelector(".hcx-stage") as HTMLElement;
    for (let i = 0; i < 30; i++) fireEvent.wheel(stage, { deltaY: -500 });
    expect(stage.dataset.scale).toBe("8");
    fireEvent.wheel(stage, { deltaY: 100000 });
    expect(stage.dataset.scale).toBe("0.2");
    fireEvent.doubleClick(stage);
    expect(stage.dataset.scale).toBe("1");
    fireEvent.click(screen.getByRole("button", { name: "close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
