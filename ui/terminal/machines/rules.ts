// Pure rules of the machines screen: states, sorting, the status dot and state
// line, ages, host facts, home-folder paths and the pairing code's countdown.
import type { HostAgent, MachineState, Presence } from "./records";

export function stateOf(m: HostAgent): MachineState {
  return m.state === "pending" || m.state === "active" || m.state === "revoked" ? m.state : "unknown";
}

export function presenceOf(m: HostAgent): Presence {
  return m.presence === "online" || m.presence === "offline" || m.presence === "sleeping" ? m.presence : "unknown";
}

/** The name shown for a machine: its display name, else its id. */
export function machineName(m: HostAgent): string {
  return m.display_name?.trim() ? m.display_name : m.host_agent_id;
}

function parseTime(iso: string | undefined | null): number | null {
  if (!iso) return null;
  const t = Date.parse(iso);
  return Number.isFinite(t) ? t : null;
}

/** "now", "5m", "3h", "2d": whole seconds since `iso`, at least 1; null when the time is unknown. */
export function age(iso: string | undefined | null, now: number): string | null {
  const t = parseTime(iso);
  if (t === null) return null;
  const seconds = Math.max(1, Math.floor((now - t) / 1000));
  if (seconds < 60) return "now";
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h`;
  return `${Math.floor(seconds / 86400)}d`;
}

/** The age followed by " ago" ("just now" under a minute); null when the time is unknown. */
export function ageLabel(iso: string | undefined | null, now: number): string | null {
  const a = age(iso, now);
  if (a === null) return null;
  return a === "now" ? "just now" : `${a} ago`;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** List order: online first, then other active or unknown machines, then pending, then revoked. */
function group(m: HostAgent): number {
  const state = stateOf(m);
  if (state === "revoked") return 3;
  if (state === "pending") return 2;
  return presenceOf(m) === "online" ? 0 : 1;
}

export function sortMachines(list: HostAgent[]): HostAgent[] {
  return [...list].sort((a, b) => group(a) - group(b) || machineName(a).localeCompare(machineName(b)));
}

export type DotTone = "revoked" | "pending" | "online" | "unknown" | "offline";

/** The status dot: its tone and its title. */
export function statusDot(m: HostAgent): { tone: DotTone; title: string } {
  const state = stateOf(m);
  if (state === "revoked") return { tone: "revoked", title: "revoked" };
  if (state === "pending") return { tone: "pending", title: "waiting for this machine to pair" };
  const presence = presenceOf(m);
  if (presence === "online") return { tone: "online", title: "connected" };
  if (presence === "unknown") return { tone: "unknown", title: "presence unknown" };
  return { tone: "offline", title: "not connected" };
}

/** True when a pending machine's code has run out. */
export function codeExpired(m: HostAgent, now: number): boolean {
  const t = parseTime(m.pairing_expires_at);
  return t !== null && t <= now;
}

/** The one line under a machine's name in the list. */
export function stateLine(m: HostAgent, now: number): string {
  const state = stateOf(m);
  if (state === "revoked") {
    const when = ageLabel(m.revoked_at, now);
    return `revoked${when ? ` ${when}` : ""} · ${m.revoked_reason?.trim() ? m.revoked_reason : "operator revoked"}`;
  }
  if (state === "pending") {
    return codeExpired(m, now)
      ? "the pairing code expired before this machine used it"
      : "waiting for this machine to redeem its code";
  }
  const caps = m.capabilities;
  if (!caps) return "paired, but this machine has never connected";
  const roots = Array.isArray(caps.roots) ? caps.roots.length : 0;
  const presence = presenceOf(m);
  if (presence === "online" && roots === 0) {
    return "connected · declares no directories — edit ~/.halcyr/host-agent.toml on that machine";
  }
  let lead: string;
  const seen = ageLabel(m.last_seen_at, now);
  if (presence === "online") lead = "connected";
  else if (presence === "sleeping") lead = "asleep";
  else if (seen) lead = `last seen ${seen}`;
  else lead = "not connected";
  return `${lead} · ${plural(roots, "directory", "directories")}`;
}

const UNITS = ["B", "KB", "MB", "GB", "TB"];

/** A byte count: 1024 steps up to TB; whole for bytes and values of 100 and more, else one decimal. */
export function formatSize(bytes: unknown): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes < 0) return "—";
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const text = unit === 0 || value >= 100 ? String(Math.round(value)) : value.toFixed(1);
  return `${text} ${UNITS[unit]}`;
}

/** A fact's value as shown: "—" when missing, yes/no, digits, text, else JSON. */
export function factValue(key: string, value: unknown): string {
  if (value === undefined || value === null) return "—";
  if (key === "free_disk_bytes") return formatSize(value);
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "—";
  if (typeof value === "boolean") return value ? "yes" : "no";
  if (typeof value === "string") return value;
  return JSON.stringify(value);
}

const KNOWN_FACTS: Array<[string, string]> = [
  ["hostname", "Host name"],
  ["os_version", "macOS"],
  ["arch", "Architecture"],
  ["cpu_count", "CPU cores"],
  ["free_disk_bytes", "Free disk"],
];

/** Host facts in display order: the known ones (always listed), then the others by key. */
export function hostFactRows(facts: Record<string, unknown> | undefined): Array<{ key: string; label: string; value: string }> {
  const all = facts && typeof facts === "object" ? facts : {};
  const known = new Set(KNOWN_FACTS.map(([key]) => key));
  const rows = KNOWN_FACTS.map(([key, label]) => ({ key, label, value: factValue(key, all[key]) }));
  const others = Object.keys(all)
    .filter((key) => !known.has(key))
    .sort()
    .map((key) => ({ key, label: key, value: factValue(key, all[key]) }));
  return [...rows, ...others];
}

/** "/Users/ada/code" → "~/code", "/home/ada" → "~"; other paths unchanged. */
export function shortenHome(path: string): string {
  const parts = path.split("/");
  if (parts.length >= 3 && parts[0] === "" && (parts[1] === "Users" || parts[1] === "home") && parts[2] !== "") {
    const rest = parts.slice(3).join("/");
    return rest === "" ? "~" : `~/${rest}`;
  }
  return path;
}

/** Seconds left until `expiresAt`, at least 0; null when it does not parse. */
export function secondsLeft(expiresAt: string | undefined, now: number): number | null {
  const t = parseTime(expiresAt);
  if (t === null) return null;
  return Math.max(0, Math.floor((t - now) / 1000));
}

/** The expiry line of a shown code; empty when the time is unknown. */
export function expiryLine(expiresAt: string | undefined, now: number): string {
  const left = secondsLeft(expiresAt, now);
  if (left === null) return "";
  if (left === 0) return "This code has expired — close this and pair again.";
  return `Expires in ${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
}

/** The command to run on the machine: the service's hint, else the daemon's own pair command. */
export function pairCommand(installHint: string | undefined, code: string): string {
  return installHint?.trim() ? installHint : `halcyr-host-agent pair ${code}`;
}
