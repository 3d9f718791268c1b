import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../layout/client", () => ({ requestLayout: vi.fn(() => Promise.reject(new Error("no engine here"))) }));

import { requestLayout } from "../layout/client";
import ErdView from "./ErdView";
import { arrangementKey } from "./arrangement";
import { parseErd } from "./model";

const cols = Array.from({ length: 15 }, (_, i) => `  int c${i}`).join("\n");
const SOURCE = `erDiagram\nWIDE {\n${cols}\n}\nORDER }o..|| WIDE : c3 soft\n%% @pos ORDER 500 40`;

function mount(source = SOURCE) {
  const model = parseErd(source);
  return render(<ErdView source={source} model={model} variant="inline" onOpen={() => undefined} />);
}

const card = (name: string) => screen.getByText(name).closest(".aterd-card") as HTMLElement;
const at = (el: HTMLElement) => [el.style.left, el.style.top];

describe("ErdView", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.mocked(requestLayout).mockClear();
  });
  afterEach(cleanup);

  it("shows 12 columns and expands to all 15, laying out again", () => {
    mount();
    expect(card("WIDE").querySelectorAll(".aterd-row")).toHaveLength(12);
    const calls = vi.mocked(requestLayout).mock.calls.length;
    fireEvent.click(screen.getByRole("button", { name: "… +3 columns" }));
    expect(card("WIDE").querySelectorAll(".aterd-row")).toHaveLength(15);
    expect(vi.mocked(requestLayout).mock.calls.length).toBe(calls + 1);
  });

  it("asks the layout with pins as fixed positions and places pinned tables", () => {
    mount();
    expect(vi.mocked(requestLayout).mock.calls[0]![0]).toMatchObject({ fixed: { ORDER: { x: 500, y: 40 } }, nodeSpacing: 38, layerSpacing: 140 });
    expect(at(card("ORDER"))).toEqual(["500px", "40px"]);
  });

  it("treats a 3-pixel drag as a click and a longer one as a move that is saved", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    mount();
    const wide = card("WIDE");
    const before = at(wide);
    fireEvent.pointerDown(wide, { button: 0, pointerId: 1, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(wide, { pointerId: 1, clientX: 13, clientY: 10 });
    fireEvent.pointerUp(wide, { pointerId: 1, clientX: 13, clientY: 10 });
    expect(at(wide)).toEqual(before);
    expect(wide).toHaveClass("aterd-card--focused");
    expect(screen.queryByRole("button", { name: "reset layout" })).toBeNull();

    fireEvent.pointerDown(wide, { button: 0, pointerId: 2, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(wide, { pointerId: 2, clientX: 72, clientY: 41 });
    fireEvent.pointerUp(wide, { pointerId: 2, clientX: 72, clientY: 41 });
    expect(wide).toHaveClass("aterd-card--focused");
    const stored = JSON.parse(localStorage.getItem(arrangementKey(SOURCE))!);
    expect(Object.keys(stored.positions)).toEqual(["WIDE"]);
    expect(screen.getByRole("button", { name: "reset layout" })).toBeInTheDocument();

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy diagram source" }));
    });
    const copied = writeText.mock.calls[0]![0] as string;
    expect(copied.split("\n").slice(-2)).toEqual(["%% @pos ORDER 500 40", `%% @pos WIDE ${Math.round(stored.positions.WIDE.x)} ${Math.round(stored.positions.WIDE.y)}`]);
    expect(copied.match(/@pos ORDER/g)).toHaveLength(1);

    fireEvent.click(screen.getByRole("button", { name: "reset layout" }));
    expect(localStorage.getItem(arrangementKey(SOURCE))).toBeNull();
    expect(at(wide)).toEqual(before);
  });

  it("inserts names as text and tells soft links in the tip", () => {
    const src = 'erDiagram\n"<img src=x>" {\n}\nA {\n  int <b>x</b>\n}\nB }o..|| A : link';
    mount(src);
    expect(document.querySelector("img, b")).toBeNull();
    const rel = document.querySelector(".aterd-rel") as Element;
    fireEvent.pointerEnter(rel);
    expect(screen.getByText("B.link → A.id · soft link")).toBeInTheDocument();
  });
});
