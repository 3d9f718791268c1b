// The atlas's lenses: each agent's colour and the legend under each lens.
import { modelAlias } from "../display";
import type { AtlasNode } from "./records";

export type Lens = "mesh" | "model" | "scope";

export const LENSES: { key: Lens; label: string }[] = [
  { key: "mesh", label: "Mesh" },
  { key: "model", label: "By model" },
  { key: "scope", label: "By scope" },
];

const MESH = "#71BEFD";
const MODEL_COLOURS: Record<string, string> = { opus: "#71BEFD", sonnet: "#3ED3C9", haiku: "#FFC53D", fable: "#F2884E" };
const OTHER_MODEL = "#7C8CF8";
const SHARED = "#017BF1";
const LOCAL = "#00B9AF";

export function lensColour(node: Pick<AtlasNode, "model" | "scope">, lens: Lens): string {
  if (lens === "mesh") return MESH;
  if (lens === "scope") return node.scope === "shared" ? SHARED : LOCAL;
  return MODEL_COLOURS[(node.model ?? "").toLowerCase()] ?? OTHER_MODEL;
}

export interface LegendEntry {
  colour: string;
  label: string;
}

/** The legend: each distinct model (or "other") by model; the two scopes by scope; none for the mesh. */
export function legend(nodes: readonly Pick<AtlasNode, "model" | "scope">[], lens: Lens): LegendEntry[] {
  if (lens === "scope") {
    return [
      { colour: SHARED, label: "Shared (core)" },
      { colour: LOCAL, label: "Mine (local)" },
    ];
  }
  if (lens === "mesh") return [];
  const seen = new Map<string, LegendEntry>();
  for (const n of nodes) {
    const key = (n.model ?? "").trim().toLowerCase();
    if (seen.has(key)) continue;
    seen.set(key, { colour: lensColour(n, "model"), label: modelAlias(n.model) ?? "other" });
  }
  return [...seen.values()];
}

export function atlasLinkStyle(a: number, b: number, near: Set<number> | null): { opacity: number; width: number } {
  if (!near) return { opacity: 0.22, width: 0.8 };
  return near.has(a) && near.has(b) ? { opacity: 0.6, width: 1.4 } : { opacity: 0.06, width: 0.8 };
}

export const atlasBodyOpacity = (i: number, near: Set<number> | null) => (near && !near.has(i) ? 0.25 : 1);
