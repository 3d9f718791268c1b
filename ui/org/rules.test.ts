import { describe, expect, it } from "vitest";
import { avatarColors, avatarContrast, avatarHue, avatarInk, initials, textHash } from "./avatar";
import { workspaceTitle, workspacesFromWire } from "./workspaces";

describe("initials", () => {
  it.each([
    ["Personal workspace", "PW"],
    ["Halcyr Demo", "HD"],
    ["client-x", "CX"],
    ["a__b  c", "AB"],
    ["  --lead ing_ ", "LI"],
    ["one two three", "OT"],
    ["solo", "S"],
    ["", ""],
    [" - _ ", ""],
    ["ömer ünal", "ÖÜ"],
    ["🚀 launch", "🚀L"],
  ])("%j → %j", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe("avatar colour", () => {
  const reference = (text: string) => {
    let h = 0n;
    for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) h = (h * 31n + BigInt(unit)) % 2n ** 32n;
    return Number(h);
  };

  it.each(["", "a", "ab", "ws_demo", "ws_01HZX3N4Q8W7YV2K5M9P6R1T0B", "ü-€-𝄞", "x".repeat(200)])("hashes %j modulo 2^32", (id) => {
    expect(textHash(id)).toBe(reference(id));
  });

  it("takes the hue from the hash and fixes saturation and lightness", () => {
    expect(avatarHue("ab")).toBe(3105 % 360);
    expect(avatarColors("ab").background).toBe("hsl(225, 70%, 55%)");
  });

  it.each([
    [60, "#000000"],
    [120, "#000000"],
    [240, "#ffffff"],
    [0, "#000000"],
    [270, "#ffffff"],
  ])("letters on hue %i are %s", (hue, ink) => {
    expect(avatarInk(hue)).toBe(ink);
  });

  it("keeps the letters readable on every hue", () => {
    const worst = Math.min(...Array.from({ length: 360 }, (_, hue) => avatarContrast(hue)));
    expect(worst).toBeGreaterThanOrEqual(4.5);
  });
});

describe("workspace list from the wire", () => {
  it.each([
    ["a missing list", {}, []],
    ["no body", null, []],
    ["a list that is not one", { workspaces: "x" }, []],
    [
      "entries without an id skipped, missing texts empty",
      { workspaces: [{ workspace_id: "ws_a", name: "A", role: "owner" }, { name: "ghost" }, { workspace_id: "" }, null, { workspace_id: "ws_b" }] },
      [
        { workspace_id: "ws_a", name: "A", role: "owner" },
        { workspace_id: "ws_b", name: "", role: "" },
      ],
    ],
  ])("%s", (_, body, expected) => {
    expect(workspacesFromWire(body)).toEqual(expected);
  });

  it("titles a workspace with its name and the user's role", () => {
    expect(workspaceTitle({ workspace_id: "ws_demo", name: "Halcyr Demo", role: "member" })).toBe("Halcyr Demo · member");
  });
});
