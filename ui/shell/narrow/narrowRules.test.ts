import { describe, expect, it } from "vitest";
import { nameInitials, operatorName } from "../accountInitials";
import { resolveTopRoute } from "../routeDecision";
import { closesDrawer, opensFromEdge } from "./gestures";
import { keyboardFit } from "./keyboardFit";
import { narrowChrome, resolveNarrow } from "./narrowRoutes";

describe("edge swipe", () => {
  it.each<[string, [number, number], [number, number], number, boolean]>([
    ["starts 20 px in, 60 right and 10 down", [20, 300], [80, 310], 0, true],
    ["starts 30 px in", [30, 300], [120, 300], 0, false],
    ["starts right on the 28 px line", [28, 300], [100, 300], 0, true],
    ["60 right but 50 down (60 < 1.5 × 50)", [10, 300], [70, 350], 0, false],
    ["exactly 56 px right", [10, 300], [66, 300], 0, false],
    ["57 px right", [10, 300], [67, 300], 0, true],
    ["moves left", [20, 300], [-60, 300], 0, false],
    ["near the edge of a shell that starts at 100 px", [110, 300], [200, 300], 100, true],
    ["at the window edge, left of a shell that starts at 100 px", [10, 300], [200, 300], 100, false],
    ["far from the edge of a shell that starts at 100 px", [140, 300], [240, 300], 100, false],
  ])("%s → %s", (_name, [sx, sy], [nx, ny], left, opens) => {
    expect(opensFromEdge({ x: sx, y: sy }, { x: nx, y: ny }, left)).toBe(opens);
  });
});

describe("drawer swipe", () => {
  it.each<[string, [number, number], [number, number], boolean]>([
    ["60 left and 10 down", [300, 300], [240, 310], true],
    ["56 left", [300, 300], [244, 300], false],
    ["60 left and 50 up", [300, 300], [240, 250], false],
    ["60 right", [200, 300], [260, 300], false],
  ])("%s → %s", (_name, [sx, sy], [nx, ny], closes) => {
    expect(closesDrawer({ x: sx, y: sy }, { x: nx, y: ny })).toBe(closes);
  });
});

describe("keyboard fit", () => {
  it.each<[string, { height: number; offsetTop: number } | null, number, { height: number; offsetTop: number } | null]>([
    ["keyboard up", { height: 500, offsetTop: 40 }, 844, { height: 500, offsetTop: 40 }],
    ["viewport the window's height", { height: 844, offsetTop: 0 }, 844, null],
    ["one pixel short (rounding)", { height: 843, offsetTop: 0 }, 844, null],
    ["just over one pixel short", { height: 842.5, offsetTop: 0 }, 844, { height: 842.5, offsetTop: 0 }],
    ["no visual viewport", null, 844, null],
  ])("%s", (_name, viewport, inner, expected) => {
    expect(keyboardFit(viewport, inner)).toEqual(expected);
  });
});

/** Where a signed-in path ends up on the narrow layout, as one word, with what sits above it. */
function outcome(path: string, onboarded: boolean): string {
  const top = resolveTopRoute(path, true);
  if (top.kind !== "app") return top.kind;
  const d = resolveNarrow(path, onboarded);
  if (d.kind === "redirect") return `→${d.to}`;
  if (d.kind === "panel") return `panel:${d.tab}`;
  const chrome = narrowChrome(d);
  const above = chrome.kind === "back" ? `back "${chrome.title}"` : chrome.kind;
  return `${d.route.path} under ${above}`;
}

describe("narrow route table", () => {
  it.each<[string, boolean, string]>([
    ["/", true, "/ under app-bar"],
    // A user who has not finished onboarding is sent there from a narrow window too.
    ["/", false, "→/welcome"],
    ["/projects", true, "/projects under app-bar"],
    ["/flow", true, "/flow under app-bar"],
    ["/agents", true, "/agents under app-bar"],
    ["/projects/HAL", true, '/projects/:projectKey under back "Project"'],
    ["/projects/HAL/products/p1", true, '/projects/:projectKey/products/:productId under back "Product"'],
    ["/agents/a1", true, "/agents/:agentId under own"],
    ["/memory", true, '/memory under back "Memory"'],
    ["/account", true, '/account under back "Account"'],
    ["/account", false, '/account under back "Account"'],
    ["/terminal", true, '/terminal under back "Terminal"'],
    ["/runs/r1", true, "/runs/:runId under own"],
    ["/runs/r1/timeline", true, '/runs/:runId/timeline under back "Run timeline"'],
    ["/workspace/settings", true, "→/account"],
    ["/tasks/new", true, "→/"],
    ["/models", true, "→/flow"],
    ["/providers", true, "→/flow"],
    ["/settings", true, "→/"],
    ["/machines", true, "→/"],
    ["/nowhere/at/all", true, "→/"],
    ["/terms", true, "public"],
    ["/welcome", true, "welcome"],
  ])("%s (onboarded %s) → %s", (path, onboarded, expected) => {
    expect(outcome(path, onboarded)).toBe(expected);
  });

  it("hands route parameters to the screen", () => {
    const d = resolveNarrow("/projects/HAL%2F1/products/p%207", true);
    expect(d.kind === "screen" && d.params).toEqual({ projectKey: "HAL/1", productId: "p 7" });
  });
});

describe("account name and initials", () => {
  it.each<[unknown, string]>([
    ["  Ada Lovelace  ", "Ada Lovelace"],
    ["   ", "Operator"],
    ["", "Operator"],
    [undefined, "Operator"],
    [42, "Operator"],
  ])("name %j → %s", (raw, name) => expect(operatorName(raw)).toBe(name));

  it.each<[string, string]>([
    ["Ada Lovelace", "AL"],
    ["ada king lovelace", "AK"],
    ["Operator", "O"],
    ["jean-luc picard", "JL"],
    ["Émile Zola", "ÉZ"],
    ["李 小龙", "李小"],
    ["--", "--"],
    ["— ·", "—·"],
  ])("%s → %s", (name, letters) => expect(nameInitials(name)).toBe(letters));
});
