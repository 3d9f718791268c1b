// Channels that exist only on this device, and the colours chosen for channels, per workspace.
import { safeColor } from "./rules";

const DRAFTS_KEY = "halcyr_channels_draft_v1";
const COLORS_KEY = "halcyr_channel_colors_v1";

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const keyFor = (base: string, workspaceId: string | null) => `${base}:${workspaceId || "default"}`;

function readJson(key: string): unknown {
  try {
    const text = storage()?.getItem(key);
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

function write(key: string, value: unknown | null): void {
  try {
    if (value === null) storage()?.removeItem(key);
    else storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or blocked storage keeps the earlier list; the screen still shows the change until reload.
  }
}

export function readDrafts(workspaceId: string | null): string[] {
  const raw = readJson(keyFor(DRAFTS_KEY, workspaceId));
  return Array.isArray(raw) ? raw.filter((d): d is string => typeof d === "string" && d !== "") : [];
}

/** Stores the drafts; an empty list removes the entry. */
export function writeDrafts(workspaceId: string | null, drafts: readonly string[]): void {
  write(keyFor(DRAFTS_KEY, workspaceId), drafts.length ? drafts : null);
}

/** Channel colours by lower-case name; anything that is not a #RGB or #RRGGBB colour is dropped. */
export function readColors(workspaceId: string | null): Record<string, string> {
  const raw = readJson(keyFor(COLORS_KEY, workspaceId));
  const out: Record<string, string> = {};
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return out;
  for (const [name, value] of Object.entries(raw as Record<string, unknown>)) {
    const color = safeColor(value);
    if (color) out[name.toLowerCase()] = color;
  }
  return out;
}

export function writeColor(workspaceId: string | null, name: string, color: string): void {
  write(keyFor(COLORS_KEY, workspaceId), { ...readColors(workspaceId), [name.toLowerCase()]: color });
}
