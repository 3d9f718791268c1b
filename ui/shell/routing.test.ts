import { describe, expect, it } from "vitest";
import { resolveTopRoute } from "./routeDecision";
import { resolveWide } from "./routes";

type Outcome = string;

/** Where a path ends up, as one word, for the table below. */
function outcome(path: string, signedIn: boolean, onboarded: boolean): Outcome {
  const top = resolveTopRoute(path, signedIn);
  if (top.kind === "public") return top.page;
  if (top.kind === "join") return `join:${top.token}`;
  if (top.kind !== "app") return top.kind;
  const wide = resolveWide(path, onboarded);
  if (wide.kind === "redirect") return `→${wide.to}`;
  if (wide.kind === "panel") return `panel:${wide.tab}`;
  return `screen:${wide.route.path}`;
}

describe("route resolution", () => {
  it.each<[string, boolean, boolean, Outcome]>([
    ["/welcome", false, false, "welcome"],
    ["/welcome", true, true, "welcome"],
    ["/terms", false, false, "terms"],
    ["/terms", true, true, "terms"],
    ["/privacy", true, false, "privacy"],
    ["/download", false, false, "download"],
    ["/auth/callback", false, false, "callback"],
    ["/join/abc%2Fdef", false, false, "join:abc/def"],
    ["/join/%E0%A4%A", true, true, "join:null"],
    ["/projects", false, false, "to-welcome"],
    ["/", false, true, "to-welcome"],
    ["/", true, false, "→/welcome"],
    ["/", true, true, "screen:/"],
    ["/projects", true, false, "screen:/projects"],
    ["/account", true, true, "panel:profile"],
    ["/settings", true, true, "panel:settings"],
    ["/api-keys", true, true, "panel:keys"],
    ["/providers", true, true, "→/models"],
    ["/runs/r1", true, true, "screen:/runs/:runId"],
    ["/runs/r1/timeline", true, true, "screen:/runs/:runId/timeline"],
    ["/workspace/settings", true, true, "screen:/workspace/settings"],
    ["/memory", true, true, "→/"],
    ["/nowhere/at/all", true, true, "→/"],
  ])("%s, signed in %s, onboarded %s → %s", (path, signedIn, onboarded, expected) => {
    expect(outcome(path, signedIn, onboarded)).toBe(expected);
  });

  it("hands route parameters to the screen", () => {
    const d = resolveWide("/runs/run%2F7", true);
    expect(d.kind === "screen" && d.params.runId).toBe("run/7");
  });
});
