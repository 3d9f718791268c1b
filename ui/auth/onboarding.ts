// The choices and texts of onboarding.

import type { WelcomeIconName } from "./WelcomeIcon";

export interface Choice {
  key: string;
  title: string;
  line: string;
  icon: WelcomeIconName;
  color: string;
}

export const ROLES: Choice[] = [
  { key: "eng", title: "Engineer", line: "Build, review, ship code & infra.", icon: "code", color: "#71BEFD" },
  { key: "lead", title: "Lead / Architect", line: "Own tracks, plan epics, route work.", icon: "layers", color: "#FFC53D" },
  { key: "data", title: "Data / Research", line: "Pipelines, analysis, experiments.", icon: "db", color: "#7C8CF8" },
];

export interface FocusChoice extends Choice {
  track: string;
}

export const FOCUS_AREAS: FocusChoice[] = [
  { key: "route", title: "Route work across models", line: "Best model/tool per step, automatically.", icon: "route", color: "#71BEFD", track: "multi-model-orchestration" },
  { key: "drift", title: "Detect drift & keep docs in sync", line: "Structure extraction, conformance.", icon: "scan", color: "#FFC53D", track: "drift-detection" },
  { key: "handoff", title: "Hand off context to teammates", line: "Pack & beam your research.", icon: "send", color: "#3ED3C9", track: "h2h-handoff" },
  { key: "agents", title: "Orchestrate agents", line: "Spawn & run agents across stages.", icon: "agents", color: "#7C8CF8", track: "agent-orchestration" },
];

/** First word and the rest, joined by single spaces. */
export function splitName(name: string): { firstName: string; lastName: string } {
  const words = name.trim().split(/\s+/).filter(Boolean);
  return { firstName: words[0] ?? "", lastName: words.slice(1).join(" ") };
}

export function readyHeading(name: string): string {
  const first = name.trim().split(" ")[0];
  return first ? `You’re all set, ${first}` : "You’re all set";
}

export function toggleFocus(chosen: string[], key: string): string[] {
  return chosen.includes(key) ? chosen.filter((k) => k !== key) : [...chosen, key];
}

/** The track chips of "ready", in the order picked; "route" when nothing was picked. */
export function readyChips(chosen: string[]): FocusChoice[] {
  const keys = chosen.length > 0 ? chosen : ["route"];
  return keys.map((k) => FOCUS_AREAS.find((f) => f.key === k)).filter((f): f is FocusChoice => f !== undefined);
}
