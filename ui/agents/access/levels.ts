// Access levels, the graph's track list and how tracks and resources are labelled.
import type { AccessDocument, AccessMode, AccessResource, AccessTrack } from "../records";

export type Level = "none" | "r" | "w";

export const resourceLevel = (mode: string | null | undefined): Level => (mode === "read" ? "r" : mode === "write" ? "w" : "none");

export function modeOf(doc: AccessDocument | undefined, track: string, resource: string): AccessMode {
  const mode = doc?.access?.[track]?.[resource];
  return mode === "read" || mode === "write" ? mode : "none";
}

/** w when any resource writes, else r when any reads, else none. */
export function trackLevel(doc: AccessDocument | undefined, track: AccessTrack): Level {
  const levels = track.resources.map((r) => resourceLevel(modeOf(doc, track.key, r.name)));
  if (levels.includes("w")) return "w";
  if (levels.includes("r")) return "r";
  return "none";
}

/** Resources whose mode is not none, and all of the track's resources. */
export function grantedCount(doc: AccessDocument | undefined, track: AccessTrack): { granted: number; total: number } {
  const granted = track.resources.filter((r) => modeOf(doc, track.key, r.name) !== "none").length;
  return { granted, total: track.resources.length };
}

export interface ProjectRef {
  key: string;
  name: string;
  kind: string;
}

/** The document's tracks, then every listed project it does not hold, as a track with no resources. */
export function trackList(doc: AccessDocument | undefined, projects: readonly ProjectRef[]): AccessTrack[] {
  const tracks = [...(doc?.projects ?? [])];
  const known = new Set(tracks.map((t) => t.key));
  for (const p of projects) {
    if (!known.has(p.key)) {
      known.add(p.key);
      tracks.push({ key: p.key, name: p.name, kind: p.kind, resources: [] });
    }
  }
  return tracks;
}

export const TRACK_PALETTE = ["#F2884E", "#7C8CF8", "#3ED3C9", "#54B8FF", "#FFC53D", "#71BEFD"] as const;

export const trackColour = (index: number): string => TRACK_PALETTE[((index % 6) + 6) % 6]!;

export function trackInitials(name: string): string {
  return name
    .split(/[-\s]+/)
    .filter((w) => w !== "")
    .slice(0, 2)
    .map((w) => w[0]!.toUpperCase())
    .join("");
}

/** The tracks whose name or initials contain the filter text, keeping their list positions. */
export function filterTracks(tracks: readonly AccessTrack[], text: string): Array<{ track: AccessTrack; index: number }> {
  const needle = text.trim().toLowerCase();
  return tracks
    .map((track, index) => ({ track, index }))
    .filter(({ track }) => needle === "" || track.name.toLowerCase().includes(needle) || trackInitials(track.name).toLowerCase().includes(needle));
}

const CYCLE: Record<AccessMode, AccessMode> = { none: "read", read: "write", write: "none" };

/** none → read → write → none. */
export const nextMode = (mode: AccessMode): AccessMode => CYCLE[mode];

export type ResourceGlyph = "branch" | "flag" | "doc" | "layers" | "db" | "code";

export function resourceGlyph(icon: string | null | undefined): ResourceGlyph {
  switch (icon) {
    case "branch":
    case "git":
      return "branch";
    case "flag":
    case "logs":
      return "flag";
    case "doc":
    case "spec":
      return "doc";
    case "db":
      return "db";
    case "api":
      return "code";
    default:
      return "layers";
  }
}

/**
 * How many resources hold each mode, and which whole-track segment is marked: the one every
 * resource holds. A track without resources marks none.
 */
export function modeSummary(modes: readonly AccessMode[]): { counts: Record<AccessMode, number>; marked: Record<AccessMode, boolean> } {
  const counts: Record<AccessMode, number> = { none: 0, read: 0, write: 0 };
  for (const m of modes) counts[m] += 1;
  const all = (m: AccessMode) => modes.length > 0 && counts[m] === modes.length;
  return { counts, marked: { none: all("none"), read: all("read"), write: all("write") } };
}

/** The open track's resources: the project's integrations when there are any, else the document's. */
export const openResources = (track: AccessTrack, integrations: readonly AccessResource[] | undefined): AccessResource[] =>
  integrations && integrations.length > 0 ? [...integrations] : track.resources;
