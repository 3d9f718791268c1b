// Drawing one frame of the knowledge vault. Titles are drawn with fillText: text, never markup.
import type { Frame } from "./ForceCanvas";
import { strokeBatched } from "./strokeBatched";
import { drawnRadius, toScreen } from "./simulation";
import { labelOpacity, labelShown, labelText, linkStyle, noteOpacity, type Emphasis } from "./vaultRules";

export interface VaultScene {
  hubs: boolean[];
  titles: string[];
  /** Which notes match the filter, or null without one. */
  matches: boolean[] | null;
  /** The neighbourhood of a focus node. */
  near(focus: number): Set<number>;
}

const GRID = 22;

export function drawVault({ ctx, sim, view, width, height, hover, selected }: Frame, scene: VaultScene): void {
  const grid = GRID * view.scale;
  if (grid > 6) {
    ctx.strokeStyle = "rgba(255,255,255,0.035)";
    ctx.lineWidth = 1;
    ctx.beginPath();
    const ox = (((width / 2 + view.tx) % grid) + grid) % grid;
    const oy = (((height / 2 + view.ty) % grid) + grid) % grid;
    for (let x = ox; x < width; x += grid) {
      ctx.moveTo(x, 0);
      ctx.lineTo(x, height);
    }
    for (let y = oy; y < height; y += grid) {
      ctx.moveTo(0, y);
      ctx.lineTo(width, y);
    }
    ctx.stroke();
  }
  const focus = hover >= 0 ? hover : selected;
  const e: Emphasis = { near: focus >= 0 ? scene.near(focus) : null, matches: scene.matches };
  const points = sim.bodies.map((b) => toScreen(view, b.x, b.y, width, height));

  ctx.setLineDash([3, 4]);
  strokeBatched(ctx, sim.links, points, (a, b) => linkStyle(a, b, e));
  ctx.setLineDash([]);

  ctx.font = "11px Inter, system-ui, sans-serif";
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  sim.bodies.forEach((b, i) => {
    const [x, y] = points[i];
    const opacity = noteOpacity(i, e);
    const r = drawnRadius(b.r, view.scale, sim.constants);
    const colour = scene.hubs[i] ? "106,156,204" : "95,160,216";
    ctx.globalAlpha = opacity;
    ctx.fillStyle = `rgba(${colour},0.16)`;
    ctx.beginPath();
    ctx.arc(x, y, r * 2, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = `rgb(${colour})`;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
    if (scene.hubs[i]) {
      ctx.strokeStyle = "rgba(230,240,255,0.7)";
      ctx.lineWidth = 1;
      ctx.stroke();
    }
    if (i === hover || i === selected) {
      ctx.strokeStyle = "#e6ebf2";
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.arc(x, y, r + 4, 0, Math.PI * 2);
      ctx.stroke();
    }
    if (labelShown(x, y, width, height, opacity)) {
      ctx.globalAlpha = labelOpacity(i, scene.hubs[i], e) * opacity;
      ctx.fillStyle = "#dbe4ef";
      ctx.fillText(labelText(scene.titles[i]), x, y + r + 3);
    }
  });
  ctx.globalAlpha = 1;
}
