// How a workspace (or a member) is drawn when it has no photo: initials on a colour of its own.

/** The first letters of the name's parts (split on runs of "-", "_" or blanks), at most two, upper-case. */
export function initials(name: string): string {
  return name
    .split(/[-_\s]+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((part) => Array.from(part)[0])
    .join("")
    .toUpperCase();
}

/** h = (h × 31 + code) modulo 2^32 over the UTF-16 code units of the text. */
export function textHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return h;
}

export function avatarHue(id: string): number {
  return textHash(id) % 360;
}

const SATURATION = 0.7;
const LIGHTNESS = 0.55;
const LIGHT_INK = "#ffffff";
// Only (near) black keeps 4.5:1 on the hues where white and black read equally badly.
const DARK_INK = "#000000";

function channel(hue: number, n: number): number {
  const k = (n + hue / 30) % 12;
  const a = SATURATION * Math.min(LIGHTNESS, 1 - LIGHTNESS);
  return LIGHTNESS - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
}

function linear(c: number): number {
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => linear(parseInt(hex.slice(i, i + 2), 16) / 255));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** Relative luminance of the avatar colour hsl(hue, 70%, 55%). */
function hueLuminance(hue: number): number {
  const [r, g, b] = [0, 8, 4].map((n) => linear(channel(hue, n)));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: number, b: number): number {
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

/** The letter colour that reads best on the hue: white on dark hues, ink on light ones. */
export function avatarInk(hue: number): string {
  const bg = hueLuminance(hue);
  return contrast(bg, luminance(LIGHT_INK)) >= contrast(bg, luminance(DARK_INK)) ? LIGHT_INK : DARK_INK;
}

/** The contrast ratio of the letters on an avatar of that hue. */
export function avatarContrast(hue: number): number {
  return contrast(hueLuminance(hue), luminance(avatarInk(hue)));
}

export interface AvatarColors {
  background: string;
  ink: string;
}

export function avatarColors(id: string): AvatarColors {
  const hue = avatarHue(id);
  return { background: `hsl(${hue}, 70%, 55%)`, ink: avatarInk(hue) };
}
