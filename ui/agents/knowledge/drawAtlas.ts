// Drawing one frame of the agent atlas. Names are drawn with fillText: text, never markup.
import { atlasBodyOpacity, atlasLinkStyle } from "./atlasRules";
import type { Frame } from "./ForceCanvas";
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
  for (const [a, b] of sim.links) {
    const s = atlasLinkStyle(a, b, near);
    ctx.strokeStyle = `rgba(140,180,220,${s.opacity})`;
    ctx.lineWidth = s.width;
    ctx.beginPath();
    ctx.moveTo(points[a][0], points[a][1]);
    ctx.lineTo(points[b][0], points[b][1]);
    ctx.stroke();
  }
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
