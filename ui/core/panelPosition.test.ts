import { describe, expect, it } from "vitest";
import { panelPosition } from "./panelPosition";

describe("panelPosition", () => {
  it.each([
    ["below the bar, right edges aligned", { right: 900, bottom: 40 }, 52, 320, 1200, { top: 61, left: 580 }],
    ["below the indicator without a bar", { right: 900, bottom: 40 }, null, 320, 1200, { top: 49, left: 580 }],
    ["kept 8 px from the window edge", { right: 1198, bottom: 40 }, 52, 320, 1200, { top: 61, left: 872 }],
    ["never off the left edge", { right: 200, bottom: 40 }, 52, 320, 1200, { top: 61, left: 8 }],
  ])("%s", (_n, indicator, bar, width, viewport, expected) => {
    expect(panelPosition(indicator, bar, width, viewport)).toEqual(expected);
  });
});
