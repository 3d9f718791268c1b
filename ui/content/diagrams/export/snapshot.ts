import { xmlEscape } from "./xml";

/** Turns a rendered element into one standalone SVG document at its natural (unzoomed) size. */

const CLASS_FAMILIES = ["aterd", "atseq", "hcx-erdf", "hcx-flowf", "agrf", "agr-", "hcxch"];
const DEFAULT_CODE_FONT = "ui-monospace, Menlo, monospace";
const MAX_FACES = 4;

export function codeFont(): string {
  try {
    const value = getComputedStyle(document.documentElement).getPropertyValue("--code").trim();
    return value || DEFAULT_CODE_FONT;
  } catch {
    return DEFAULT_CODE_FONT;
  }
}

function eachRule(visit: (rule: CSSRule) => void): void {
  for (const sheet of Array.from(document.styleSheets)) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue; // a sheet from another origin cannot be read
    }
    for (const rule of Array.from(rules)) visit(rule);
  }
}

async function toDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(blob);
  });
}

/** Up to four WOFF2 faces of the code font, embedded as data addresses. */
export async function embeddedFonts(font: string): Promise<string> {
  const family = (font.split(",")[0] ?? "").replace(/["']/g, "").trim().toLowerCase();
  if (family === "") return "";
  const faces: Array<{ url: string; weight: string; style: string }> = [];
  eachRule((rule) => {
    if (faces.length >= MAX_FACES || !(rule instanceof CSSFontFaceRule)) return;
    const text = rule.cssText.toLowerCase();
    if (!text.includes(family)) return;
    const src = rule.style.getPropertyValue("src");
    const url = /url\(\s*["']?([^"')]+\.woff2(?:\?[^"')]*)?)["']?\s*\)/i.exec(src)?.[1];
    if (!url) return;
    faces.push({
      url: new URL(url, rule.parentStyleSheet?.href ?? document.baseURI).href,
      weight: rule.style.getPropertyValue("font-weight") || "100 900",
      style: rule.style.getPropertyValue("font-style") || "normal",
    });
  });
  const out: string[] = [];
  for (const face of faces) {
    try {
      const response = await fetch(face.url);
      if (!response.ok) continue;
      const data = await toDataUrl(await response.blob());
      const base64 = data.slice(data.indexOf(",") + 1);
      out.push(
        `@font-face{font-family:'${family}';src:url(data:font/woff2;base64,${base64}) format('woff2');font-weight:${face.weight};font-style:${face.style}}`,
      );
    } catch {
      // a face that cannot be fetched is left out
    }
  }
  return out.join("");
}

function diagramRules(): string {
  const out: string[] = [];
  eachRule((rule) => {
    const text = rule.cssText;
    if (CLASS_FAMILIES.some((f) => text.includes(f))) out.push(text);
  });
  return out.join("\n");
}

const COLOUR = /(rgba?\([^)]*\)|hsla?\([^)]*\)|#[0-9a-fA-F]{3,8}\b)/g;
const TOP_TO_BOTTOM = /^linear-gradient\(\s*(to bottom\b|180deg\b|rgb|hsl|#)/;

export function visibleColour(c: string | undefined): boolean {
  if (!c) return false;
  const t = c.trim().toLowerCase();
  if (t === "" || t === "transparent" || t === "none") return false;
  const rgba = /^rgba\(\s*[^,]+,[^,]+,[^,]+,\s*([\d.]+%?)\s*\)$/.exec(t) ?? /^rgb\([^/]*\/\s*([\d.]+%?)\s*\)$/.exec(t);
  if (rgba && parseFloat(rgba[1]!) === 0) return false;
  return true;
}

function coloursOf(image: string): string[] {
  const out: string[] = [];
  for (const m of image.matchAll(COLOUR)) {
    const c = m[1]!;
    if (visibleColour(c)) out.push(c);
  }
  return out;
}

interface Frame {
  left: number;
  top: number;
  scale: number;
}

class SvgWriter {
  defs: string[] = [];
  body: string[] = [];
  gradients = 0;
}

const px = (n: number) => String(Math.round(n * 100) / 100);

function boxOf(el: Element, frame: Frame) {
  const r = el.getBoundingClientRect();
  return {
    x: (r.left - frame.left) / frame.scale,
    y: (r.top - frame.top) / frame.scale,
    width: r.width / frame.scale,
    height: r.height / frame.scale,
  };
}

function drawBox(el: HTMLElement, style: CSSStyleDeclaration, frame: Frame, out: SvgWriter): void {
  const b = boxOf(el, frame);
  if (b.width <= 0 || b.height <= 0) return;
  const radius = parseFloat(style.borderTopLeftRadius) || 0;
  const rect = (fill: string, extra = "") =>
    `<rect x="${px(b.x)}" y="${px(b.y)}" width="${px(b.width)}" height="${px(b.height)}" rx="${px(radius)}" fill="${xmlEscape(fill)}"${extra}/>`;
  const image = style.backgroundImage ?? "";
  const colours = image && image !== "none" ? coloursOf(image) : [];
  if (TOP_TO_BOTTOM.test(image) && colours.length >= 2) {
    const id = `hcxg${++out.gradients}`;
    const stops = colours
      .map((c, i) => `<stop offset="${px(i / (colours.length - 1))}" stop-color="${xmlEscape(c)}"/>`)
      .join("");
    out.defs.push(`<linearGradient id="${id}" x1="0" y1="0" x2="0" y2="1">${stops}</linearGradient>`);
    out.body.push(rect(`url(#${id})`));
  } else if (colours.length > 0) {
    out.body.push(rect(colours[0]!));
  } else if (visibleColour(style.backgroundColor)) {
    out.body.push(rect(style.backgroundColor));
  }
  const sides = (["Top", "Right", "Bottom", "Left"] as const).map((s) => ({
    width: parseFloat(style.getPropertyValue(`border-${s.toLowerCase()}-width`)) || 0,
    colour: style.getPropertyValue(`border-${s.toLowerCase()}-color`),
    style: style.getPropertyValue(`border-${s.toLowerCase()}-style`),
  }));
  const shown = (s: (typeof sides)[number]) => s.width > 0 && s.style !== "none" && s.style !== "hidden" && visibleColour(s.colour);
  const same = sides.every((s) => s.width === sides[0]!.width && s.colour === sides[0]!.colour && s.style === sides[0]!.style);
  if (same && shown(sides[0]!)) {
    const s = sides[0]!;
    const stroke = (w: number, inset: number) =>
      `<rect x="${px(b.x + inset)}" y="${px(b.y + inset)}" width="${px(b.width - 2 * inset)}" height="${px(b.height - 2 * inset)}" rx="${px(radius)}" fill="none" stroke="${xmlEscape(s.colour)}" stroke-width="${px(w)}"${s.style === "dashed" ? ' stroke-dasharray="4 3"' : s.style === "dotted" ? ' stroke-dasharray="1 2"' : ""}/>`;
    if (s.style === "double") {
      const w = s.width / 3;
      out.body.push(stroke(w, w / 2), stroke(w, s.width - w / 2));
    } else out.body.push(stroke(s.width, s.width / 2));
  } else {
    const lines = [
      [b.x, b.y, b.x + b.width, b.y],
      [b.x + b.width, b.y, b.x + b.width, b.y + b.height],
      [b.x, b.y + b.height, b.x + b.width, b.y + b.height],
      [b.x, b.y, b.x, b.y + b.height],
    ];
    sides.forEach((s, i) => {
      if (!shown(s)) return;
      const [x1, y1, x2, y2] = lines[i]!;
      out.body.push(`<line x1="${px(x1!)}" y1="${px(y1!)}" x2="${px(x2!)}" y2="${px(y2!)}" stroke="${xmlEscape(s.colour)}" stroke-width="${px(s.width)}"/>`);
    });
  }
}

function drawText(node: Text, style: CSSStyleDeclaration, frame: Frame, out: SvgWriter): void {
  const text = node.data;
  if (text.trim() === "") return;
  const range = document.createRange();
  type Run = { text: string; left: number; right: number; top: number; bottom: number };
  const runs: Run[] = [];
  let offset = 0;
  for (const ch of text) {
    range.setStart(node, offset);
    range.setEnd(node, offset + ch.length);
    offset += ch.length;
    const r = typeof range.getBoundingClientRect === "function" ? range.getBoundingClientRect() : null;
    if (!r || (r.width === 0 && r.height === 0)) continue;
    const last = runs[runs.length - 1];
    if (last && Math.abs(last.top - r.top) <= 1) {
      last.text += ch;
      last.right = r.right;
      last.bottom = Math.max(last.bottom, r.bottom);
    } else runs.push({ text: ch, left: r.left, right: r.right, top: r.top, bottom: r.bottom });
  }
  const family = (style.fontFamily || "monospace").replace(/"/g, "'");
  const size = parseFloat(style.fontSize) || 11;
  for (const run of runs) {
    if (run.text.trim() === "") continue;
    const x = (run.left - frame.left) / frame.scale;
    const y = ((run.top + run.bottom) / 2 - frame.top) / frame.scale;
    const width = (run.right - run.left) / frame.scale;
    out.body.push(
      `<text x="${px(x)}" y="${px(y)}" dominant-baseline="central" textLength="${px(width)}" lengthAdjust="spacingAndGlyphs" xml:space="preserve" font-family="${xmlEscape(family)}" font-size="${px(size)}px" font-weight="${xmlEscape(style.fontWeight || "400")}" fill="${xmlEscape(style.color || "#c4d7e8")}">${xmlEscape(run.text)}</text>`,
    );
  }
}

function walk(el: Element, frame: Frame, out: SvgWriter): void {
  for (const child of Array.from(el.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) {
      drawText(child as Text, getComputedStyle(el), frame, out);
      continue;
    }
    if (!(child instanceof Element)) continue;
    if (child instanceof SVGSVGElement) {
      const b = boxOf(child, frame);
      const viewBox = child.getAttribute("viewBox");
      const cls = child.getAttribute("class");
      const inner = Array.from(child.childNodes)
        .map((n) => new XMLSerializer().serializeToString(n))
        .join("");
      out.body.push(
        `<svg x="${px(b.x)}" y="${px(b.y)}" width="${px(b.width)}" height="${px(b.height)}"${viewBox ? ` viewBox="${xmlEscape(viewBox)}"` : ""}${cls ? ` class="${xmlEscape(cls)}"` : ""}>${inner}</svg>`,
      );
      continue;
    }
    if (!(child instanceof HTMLElement)) continue;
    const style = getComputedStyle(child);
    if (style.display === "none" || style.visibility === "hidden") continue;
    const opacity = parseFloat(style.opacity);
    const grouped = Number.isFinite(opacity) && opacity < 1;
    if (grouped) out.body.push(`<g opacity="${px(opacity)}">`);
    drawBox(child, style, frame, out);
    walk(child, frame, out);
    if (grouped) out.body.push("</g>");
  }
}

export interface Snapshot {
  svg: string;
  width: number;
  height: number;
}

export async function snapshotSvg(element: HTMLElement): Promise<Snapshot> {
  const rect = element.getBoundingClientRect();
  const layoutWidth = element.offsetWidth;
  const layoutHeight = element.offsetHeight;
  const scale = rect.width > 0 && layoutWidth > 0 ? rect.width / layoutWidth : 1;
  const width = Math.ceil(layoutWidth);
  const height = Math.ceil(layoutHeight);
  if (width <= 0 || height <= 0) return { svg: "", width, height };
  const font = codeFont();
  const out = new SvgWriter();
  const frame: Frame = { left: rect.left, top: rect.top, scale };
  const rootStyle = getComputedStyle(element);
  drawBox(element, rootStyle, frame, out);
  walk(element, frame, out);
  const css = [
    "*{box-sizing:border-box;margin:0;padding:0}",
    `:root,svg{--code:${font}}`,
    `div,span,text{font-family:${font}}`,
    diagramRules(),
    await embeddedFonts(font),
  ].join("\n");
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<style>${xmlEscape(css).replace(/&apos;/g, "'").replace(/&quot;/g, '"').replace(/&gt;/g, ">")}</style>` +
    `<defs>${out.defs.join("")}</defs>${out.body.join("")}</svg>`;
  return { svg, width, height };
}
