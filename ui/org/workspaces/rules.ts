// Pure rules of the workspace screens: channels, the photo crop, invite and member texts.
import { textHash } from "../avatar";

// ---- channels -------------------------------------------------------------------------------

export const CHANNEL_MAX = 32;

/** Trim, drop leading "#", lower-case, blanks to "-", at most 32 characters. */
export function normaliseChannel(raw: string): string {
  const bare = raw.trim().replace(/^#+/, "").trim().toLowerCase().replace(/\s+/g, "-");
  return Array.from(bare).slice(0, CHANNEL_MAX).join("");
}

/** The seven swatches offered when recolouring; a new channel offers the first five. */
export const SWATCHES = ["#54B8FF", "#8B7CF8", "#3ED3C9", "#FFB224", "#FF7A9C", "#71BEFD", "#7ee0a0"] as const;

const FIXED_COLORS: Record<string, string> = {
  trading: "#FFB224",
  platform: "#54B8FF",
  infra: "#3ED3C9",
  research: "#8B7CF8",
  product: "#FF7A9C",
};

const PALETTE = ["#54B8FF", "#8B7CF8", "#3ED3C9", "#FFB224", "#FF7A9C", "#7ee0a0"] as const;

/** A colour kept as a value only: #RGB or #RRGGBB, else nothing. */
export function safeColor(value: unknown): string | null {
  return typeof value === "string" && /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(value) ? value : null;
}

/** The stored colour, else the fixed one of a well-known name, else a palette colour by hash. */
export function channelColor(name: string, stored: Record<string, string>): string {
  const key = name.toLowerCase();
  return safeColor(stored[key]) ?? FIXED_COLORS[key] ?? PALETTE[textHash(name) % PALETTE.length];
}

export interface ChannelProject {
  key: string;
  name: string;
  kind: string;
  channel?: string | null;
}

export interface Channel {
  name: string;
  projects: ChannelProject[];
  draft: boolean;
}

/** A project's channel: its trimmed `channel`, else its kind. */
export function projectChannel(p: ChannelProject): string {
  const channel = typeof p.channel === "string" ? p.channel.trim() : "";
  return channel || p.kind;
}

/** Channels in order of first appearance among the projects, then drafts not among them. */
export function buildChannels(projects: readonly ChannelProject[], drafts: readonly string[]): Channel[] {
  const byName = new Map<string, Channel>();
  for (const p of projects) {
    const name = projectChannel(p);
    let channel = byName.get(name);
    if (!channel) {
      channel = { name, projects: [], draft: false };
      byName.set(name, channel);
    }
    channel.projects.push(p);
  }
  const out = [...byName.values()];
  const taken = new Set(out.map((c) => c.name.toLowerCase()));
  for (const d of drafts) {
    if (taken.has(d.toLowerCase())) continue;
    taken.add(d.toLowerCase());
    out.push({ name: d, projects: [], draft: true });
  }
  return out;
}

/** True when another channel than `except` already has the name. */
export function channelExists(channels: readonly Channel[], name: string, except?: string): boolean {
  return channels.some((c) => c.name !== except && c.name.toLowerCase() === name.toLowerCase());
}

export function countText(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? "" : "s"}`;
}

// ---- photo crop -----------------------------------------------------------------------------

export const CROP_SIZE = 120;
export const PHOTO_SIZE = 256;

export interface CropLayout {
  x: number;
  y: number;
  width: number;
  height: number;
}

function placed(window: number, shown: number, offset: number): number {
  return Math.min(0, Math.max(window - shown, (window - shown) / 2 + offset));
}

/**
 * Where the image sits in the 120-point crop window: scaled so its shorter side fills the window
 * (times the zoom), centred plus the drag offset, and never leaving part of the window uncovered.
 */
export function cropLayout(naturalWidth: number, naturalHeight: number, zoom: number, offsetX: number, offsetY: number): CropLayout {
  const w = naturalWidth > 0 ? naturalWidth : CROP_SIZE;
  const h = naturalHeight > 0 ? naturalHeight : CROP_SIZE;
  const scale = (CROP_SIZE / Math.min(w, h)) * zoom;
  const width = w * scale;
  const height = h * scale;
  return { x: placed(CROP_SIZE, width, offsetX), y: placed(CROP_SIZE, height, offsetY), width, height };
}

/** The same placement on the 256 × 256 canvas the photo is drawn into. */
export function canvasLayout(layout: CropLayout): CropLayout {
  const k = PHOTO_SIZE / CROP_SIZE;
  return { x: layout.x * k, y: layout.y * k, width: layout.width * k, height: layout.height * k };
}

// ---- members and invites --------------------------------------------------------------------

export const MEMBER_ROLES = ["viewer", "member", "admin", "owner"] as const;
export const INVITE_ROLES = ["member", "viewer", "admin"] as const;

export function isAdminRole(role: string | undefined): boolean {
  return role === "admin" || role === "owner";
}

/** Admins may remove anyone who is neither an owner nor themselves. */
export function canRemoveMember(member: { sub: string; role: string }, viewerIsAdmin: boolean, mySub: string | null): boolean {
  return viewerIsAdmin && member.role !== "owner" && member.sub !== mySub;
}

/** The expiry as short month and day ("Dec 22"), or the raw text when it does not parse. */
export function inviteExpiry(raw: string): string {
  const at = new Date(raw);
  if (raw.trim() === "" || Number.isNaN(at.getTime())) return raw;
  return at.toLocaleDateString("en-US", { month: "short", day: "numeric", timeZone: "UTC" });
}

/** The typed confirmation matches the workspace name exactly, ignoring surrounding blanks. */
export function deleteConfirmed(typed: string, name: string): boolean {
  return typed.trim() === name;
}

/** The subject of an access token, read locally from its payload; null when unreadable. */
export function tokenSub(token: string | null): string | null {
  const payload = token?.split(".")[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(payload.length / 4) * 4, "=");
    const claims: unknown = JSON.parse(atob(base64));
    const sub = (claims as { sub?: unknown } | null)?.sub;
    return typeof sub === "string" && sub !== "" ? sub : null;
  } catch {
    return null;
  }
}
