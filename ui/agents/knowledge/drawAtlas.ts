// Drawing one frame of the agent atlas. Names are drawn with fillText: text, never markup.
import { atlasBodyOpacity, atlasLinkStyle } from "./atlasRules";
import type { Frame } from "./ForceCanvas";
import { strokeBatched } from "./strokeBatched";
import { drawnRadius, toScreen } from "./simulation";
import { labelShown } from "./vaultRules";

export interface AtlasScene {
  colours: string[];
  names: string[];
  near(focus: number): Set<number>;
}

export function drawAtlas({ ctx, sim, view, width, height, hover, selected }: Frame, scene: AtlasScene): void {
  const focus = hover >= 0 ? hover : selected;
  const near = focus >= 0 ? scene.near(focus) : null;
  const points = sim.bodies.map((b) => toScreen(view, b.x, b.y, width, height));
  strokeBatched(ctx, sim.links, points, (a, b) => atlasLinkStyle(a, b, near));
  ctx.font = "12px Inter, system-ui, sans-serif";
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  sim.bodies.forEach((b, i) => {
    const [x, y] = points[i];
    const r = drawnRadius(b.r, view.scale, sim.constants);
    const opacity = atlasBodyOpacity(i, near);
    const colour = scene.colours[i];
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
    if (opacity === 1 && labelShown(x, y, width, height, opacity, 20)) {
      ctx.fillStyle = "#dbe4ef";
      ctx.fillText(scene.names[i], x, y + r + 4);
    }
  });
  ctx.globalAlpha = 1;
}
