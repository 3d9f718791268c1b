// Drawing one frame of the knowledge vault (its grid is the canvas's background, see
// vaultGrid). Titles are drawn from a label sheet made with fillText: text, never markup. Notes
// of one look share one fill.
import type { Frame } from "./ForceCanvas";
import { circlesPath, groupBy, strokeBatched, ScreenPoints } from "./batchedPaths";
import { LabelSheet } from "./labelSheet";
import { drawnRadius } from "./simulation";
import { labelOpacity, labelShown, labelText, linkStyle, noteOpacity, type Emphasis } from "./vaultRules";

export interface VaultScene {
  hubs: boolean[];
  /** The notes' labels (their cut titles). */
  labels: LabelSheet;
  /** Which notes match the filter, or null without one. */
  matches: boolean[] | null;
  /** The neighbourhood of a focus node. */
  near(focus: number): Set<number>;
  /** Screen positions, reused from frame to frame. */
  points: ScreenPoints;
}

export const VAULT_LABEL_FONT = "11px Inter, system-ui, sans-serif";

/** The label sheet of a vault's note titles. */
export const vaultLabels = (titles: readonly string[]) => new LabelSheet(titles.map(labelText), VAULT_LABEL_FONT, "#dbe4ef", 11);

const HUB = "106,156,204";
const NOTE = "95,160,216";

export function drawVault({ ctx, sim, view, width, height, hover, selected }: Frame, scene: VaultScene): void {
  const focus = hover >= 0 ? hover : selected;
  const e: Emphasis = { near: focus >= 0 ? scene.near(focus) : null, matches: scene.matches };
  const at = scene.points;
  at.project(sim.bodies, view, width, height);
  const { xs, ys } = at;

  ctx.setLineDash([3, 4]);
  strokeBatched(ctx, sim.links, at, (a, b) => linkStyle(a, b, e));
  ctx.setLineDash([]);

  const n = sim.bodies.length;
  const opacity = new Float64Array(n);
  for (let i = 0; i < n; i++) opacity[i] = noteOpacity(i, e);
  const factor = drawnRadius(1, view.scale, sim.constants);
  // One glow fill and one dot fill per look (hub or not, opacity).
  for (const [key, group] of groupBy(n, (i) => `${scene.hubs[i] ? 1 : 0} ${opacity[i]}`)) {
    const hub = key.startsWith("1");
    ctx.globalAlpha = opacity[group[0]!]!;
    ctx.fillStyle = `rgba(${hub ? HUB : NOTE},0.16)`;
    circlesPath(ctx, group, at, factor * 2);
    ctx.fill();
    ctx.fillStyle = `rgb(${hub ? HUB : NOTE})`;
    circlesPath(ctx, group, at, factor);
    ctx.fill();
    if (hub) {
      ctx.strokeStyle = "rgba(230,240,255,0.7)";
      ctx.lineWidth = 1;
      ctx.stroke();
    }
  }
  ctx.globalAlpha = 1;
  ctx.strokeStyle = "#e6ebf2";
  ctx.lineWidth = 1.5;
  for (const i of new Set([hover, selected])) {
    if (i < 0 || i >= n) continue;
    ctx.globalAlpha = opacity[i]!;
    ctx.beginPath();
    ctx.arc(xs[i]!, ys[i]!, at.rs[i]! * factor + 4, 0, Math.PI * 2);
    ctx.stroke();
  }
  for (let i = 0; i < n; i++) {
    if (!labelShown(xs[i]!, ys[i]!, width, height, opacity[i]!)) continue;
    ctx.globalAlpha = labelOpacity(i, scene.hubs[i]!, e) * opacity[i]!;
    scene.labels.draw(ctx, i, xs[i]!, ys[i]! + at.rs[i]! * factor + 3);
  }
  ctx.globalAlpha = 1;
}
