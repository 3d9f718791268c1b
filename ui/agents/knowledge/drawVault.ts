// Drawing one frame of the knowledge vault (its grid is the canvas's background, see
// vaultGrid). Titles are drawn from a label sheet made with fillText: text, never markup. Notes
// are stamped from a bitmap per look (noteStamps).
import type { Frame } from "./ForceCanvas";
import { canvasRatio, strokeBatched, ScreenPoints } from "./batchedPaths";
import { LabelSheet } from "./labelSheet";
import type { NoteStamps } from "./noteStamps";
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
  /** The notes' glows and dots, painted once per look. */
  stamps: NoteStamps;
}

export const VAULT_LABEL_FONT = "11px Inter, system-ui, sans-serif";

/** The label sheet of a vault's note titles. */
export const vaultLabels = (titles: readonly string[]) => new LabelSheet(titles.map(labelText), VAULT_LABEL_FONT, "#dbe4ef", 11);

/** Paints what the first drawing needs, before it: the labels' sheet and each note's stamp. */
export function prepareVault({ ctx, sim, view }: Frame, scene: VaultScene): void {
  const ratio = canvasRatio(ctx);
  scene.labels.prepare(ratio);
  const factor = drawnRadius(1, view.scale, sim.constants);
  sim.bodies.forEach((body, i) => scene.stamps.prepare(ratio, body.r * factor, scene.hubs[i]!));
}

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
  for (let i = 0; i < n; i++) {
    ctx.globalAlpha = opacity[i]!;
    scene.stamps.draw(ctx, xs[i]!, ys[i]!, at.rs[i]! * factor, scene.hubs[i]!);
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
