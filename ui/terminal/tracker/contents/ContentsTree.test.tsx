import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { phaseMarkers, requestRows } from "../requestList";
import { planSteps } from "../trackerRules";
import type { Tracker } from "../trackerState";
import { ContentsTree } from "./ContentsTree";

const tracker: Tracker = {
  has_tracker: true,
  plan: {
    steps: [
      { id: "read", title: "Read the code", status: "completed", related: { seqs: [4] } },
      { id: "build", title: "Build the form", status: "in_progress", related: { seqs: [10] } },
    ],
  },
  context: { available: true, outline_seq: 3, chapters: [{ title: "Kick-off", seq_from: 1, seq_to: 3, items: [{ text: "agreed the goal", seq: 2 }] }] },
};
const turns = [
  { id: "u2", text: "let us start", seq: 2 },
  { id: "u5", text: "look at login", seq: 5 },
  { id: "u11", text: "add the form", seq: 11 },
  { id: "u14", text: "and the tests", seq: 14 },
];
const steps = planSteps(tracker);
const rows = requestRows(turns, [], () => undefined);

let pane: HTMLDivElement;
let panel: HTMLDivElement;
beforeEach(() => {
  vi.useFakeTimers({ now: 100_000, toFake: ["Date"] });
  panel = document.body.appendChild(document.createElement("div"));
  panel.className = "side-panel";
  pane = document.body.appendChild(document.createElement("div"));
  pane.className = "feed__pane";
  Object.defineProperty(pane, "clientHeight", { value: 1000 });
  for (const t of turns) {
    const item = pane.appendChild(document.createElement("div"));
    item.className = "feed-item";
    item.dataset.feedItem = t.id;
  }
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
  vi.useRealTimers();
});

/** Places the feed's turns at these tops within the pane. */
function layOut(tops: Record<string, number>) {
  for (const el of pane.querySelectorAll<HTMLElement>(".feed-item")) {
    const top = tops[el.dataset.feedItem!] ?? 5000;
    el.getBoundingClientRect = () => ({ top, bottom: top + 40, left: 0, right: 300, width: 300, height: 40, x: 0, y: top, toJSON: () => ({}) });
  }
}

function show(over: Partial<Parameters<typeof ContentsTree>[0]> = {}) {
  const props = { tracker, steps, rows, markers: phaseMarkers(steps), onJumpItem: vi.fn(), onJumpSeq: vi.fn(), feedPane: () => pane, ...over };
  const { rerender } = render(<ContentsTree {...props} />, { container: panel.appendChild(document.createElement("div")) });
  return { ...props, rerender };
}
const node = (name: string) => screen.getByRole("treeitem", { name });
const selected = () => screen.getByRole("treeitem", { selected: true }).getAttribute("aria-label");
/** A key pressed on the focused node. */
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
const later = (ms: number) => vi.setSystemTime(Date.now() + ms);

describe("ContentsTree", () => {
  it("shows chapters, phases and turns with the running phase active and marked", () => {
    show();
    const tree = within(screen.getByRole("region", { name: "Contents" })).getByRole("tree");
    expect(within(tree).getAllByRole("treeitem").map((n) => n.getAttribute("aria-label"))).toEqual([
      "Kick-off",
      "agreed the goal",
      "Read the code · done",
      "look at login",
      "Build the form · running",
      "add the form",
      "and the tests",
    ]);
    expect(selected()).toBe("Build the form · running");
    expect(node("Build the form · running").querySelector(".toc__row")).toHaveAttribute("data-active");
    expect(node("Kick-off")).toHaveAttribute("aria-expanded", "true");
  });

  it("shows nothing without chapters, phases or turns", () => {
    const { container } = render(<ContentsTree tracker={null} steps={[]} rows={[]} markers={[]} onJumpItem={vi.fn()} onJumpSeq={vi.fn()} feedPane={() => null} />);
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    ["a turn jumps to its feed item", "add the form", "item", "u11"],
    ["a chapter jumps to where it starts", "Kick-off", "seq", 1],
    ["a chapter's point jumps to its seq", "agreed the goal", "seq", 2],
    ["a phase jumps to where it starts", "Read the code · done", "seq", 4],
  ] as const)("%s", (_name, name, how, to) => {
    const props = show();
    fireEvent.click(within(node(name)).getByText(name.split(" · ")[0]!));
    expect(how === "item" ? props.onJumpItem : props.onJumpSeq).toHaveBeenCalledWith(to);
    expect(how === "item" ? props.onJumpSeq : props.onJumpItem).not.toHaveBeenCalled();
    expect(selected()).toBe(name);
  });

  it("moves, opens, closes and chooses with the keyboard", () => {
    const props = show();
    expect(node("Build the form · running")).toHaveAttribute("tabindex", "0");
    act(() => node("Kick-off").focus());
    press("ArrowDown");
    expect(node("agreed the goal")).toHaveFocus();
    press("ArrowLeft");
    expect(node("Kick-off")).toHaveFocus();
    press("ArrowLeft");
    expect(node("Kick-off")).toHaveAttribute("aria-expanded", "false");
    expect(screen.queryByRole("treeitem", { name: "agreed the goal" })).toBeNull();
    press("ArrowDown");
    expect(node("Read the code · done")).toHaveFocus();
    press("ArrowUp");
    press("ArrowRight");
    expect(node("Kick-off")).toHaveAttribute("aria-expanded", "true");
    press("ArrowRight");
    expect(node("agreed the goal")).toHaveFocus();
    press("Enter");
    expect(props.onJumpSeq).toHaveBeenCalledWith(2);
    expect(selected()).toBe("agreed the goal");
  });

  it("keeps the phase holding the active node open", () => {
    show();
    fireEvent.click(within(node("look at login")).getByText("look at login"));
    act(() => node("Read the code · done").focus());
    press("ArrowLeft");
    expect(node("Read the code · done")).toHaveAttribute("aria-expanded", "true");
    expect(selected()).toBe("look at login");
  });
});

describe("ContentsTree following the feed", () => {
  it("follows the operator's scrolling to the turn above the reading line", () => {
    show();
    layOut({ u5: 100, u11: 300, u14: 600 });
    fireEvent.wheel(pane);
    fireEvent.scroll(pane);
    expect(selected()).toBe("add the form");
    // A turn covered by the chapters gives the chapter's point before it.
    layOut({ u2: 50, u5: 400 });
    later(1000);
    fireEvent.mouseDown(pane);
    fireEvent.scroll(pane);
    expect(selected()).toBe("agreed the goal");
  });

  it("gives the running node back when the feed scrolls on its own", () => {
    show();
    layOut({ u5: 100 });
    fireEvent.touchStart(pane);
    fireEvent.scroll(pane);
    expect(selected()).toBe("look at login");
    later(1201);
    fireEvent.scroll(pane);
    expect(selected()).toBe("Build the form · running");
  });

  it("leaves a choice in the contents alone while its jump scrolls the feed", () => {
    show();
    fireEvent.click(within(node("Kick-off")).getByText("Kick-off"));
    layOut({ u14: 10 });
    later(500);
    fireEvent.scroll(pane);
    expect(selected()).toBe("Kick-off");
    later(500);
    fireEvent.scroll(pane);
    expect(selected()).toBe("Build the form · running");
  });

  it("holds still while the pointer rests on the side panel", () => {
    show();
    layOut({ u14: 10 });
    act(() => void panel.dispatchEvent(new Event("pointerenter")));
    fireEvent.wheel(pane);
    fireEvent.scroll(pane);
    expect(selected()).toBe("Build the form · running");
    act(() => void panel.dispatchEvent(new Event("pointerleave")));
    fireEvent.scroll(pane);
    expect(selected()).toBe("and the tests");
  });

  it("follows a feed pane that appears after the contents", () => {
    let shown: HTMLElement | null = null;
    const { rerender, ...props } = show({ feedPane: () => shown });
    shown = pane;
    rerender(<ContentsTree {...props} feedPane={() => shown} />);
    layOut({ u11: 10 });
    fireEvent.wheel(pane);
    fireEvent.scroll(pane);
    expect(selected()).toBe("add the form");
  });
});
