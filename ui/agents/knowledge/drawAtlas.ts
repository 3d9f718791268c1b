// Drawing one frame of the agent atlas. Names are drawn from a label sheet made with
// fillText: text, never markup.
import { atlasBodyOpacity, atlasLinkStyle } from "./atlasRules";
import type { Frame } from "./ForceCanvas";
import { canvasRatio, strokeBatched, ScreenPoints } from "./batchedPaths";
import { LabelSheet } from "./labelSheet";
import { drawnRadius } from "./simulation";
import { labelShown } from "./vaultRules";

export interface AtlasScene {
  colours: string[];
  /** The agents' display names. */
  labels: LabelSheet;
  near(focus: number): Set<number>;
  /** Screen positions, reused from frame to frame. */
  points: ScreenPoints;
}

/** The label sheet of the atlas's display names. */
export const atlasLabels = (names: readonly string[]) => new LabelSheet(names, "12px Inter, system-ui, sans-serif", "#dbe4ef", 12);

/** Paints what the first drawing needs, before it: the names' sheet. */
export function prepareAtlas({ ctx }: Frame, scene: AtlasScene): void {
  scene.labels.prepare(canvasRatio(ctx));
}

export function drawAtlas({ ctx, sim, view, width, height, selected, hover }: Frame, scene: AtlasScene): void {
  const focus = hover >= 0 ? hover : selected;
  const near = focus >= 0 ? scene.near(focus) : null;
  const at = scene.points;
  at.project(sim.bodies, view, width, height);
  const { xs, ys } = at;
  strokeBatched(ctx, sim.links, at, (a, b) => atlasLinkStyle(a, b, near));
  const factor = drawnRadius(1, view.scale, sim.constants);
  for (let i = 0; i < sim.bodies.length; i++) {
    const x = xs[i]!;
    const y = ys[i]!;
    const r = at.rs[i]! * factor;
    const opacity = atlasBodyOpacity(i, near);
    const colour = scene.colours[i]!;
    ctx.globalAlpha = opacity * 0.18;
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.arc(x, y, r * 2.1, 0, Math.PI * 2);
    ctx.fill();
    ctx.globalAlpha = opacity;
    ctx.fillStyle = "#10141b";
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
    ctx.strokeStyle = colour;
    ctx.lineWidth = i === selected ? 2.4 : 1.6;
    ctx.stroke();
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.arc(x, y, r * 0.32, 0, Math.PI * 2);
    ctx.fill();
    if (opacity === 1 && labelShown(x, y, width, height, opacity, 20)) scene.labels.draw(ctx, i, x, y + r + 4);
  }
  ctx.globalAlpha = 1;
}
