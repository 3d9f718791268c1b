// The rules of the usage and spend panel: the hourly grid, the cost block and the split of
// routed calls between providers.
import { providerName, type ProviderGroup } from "./providers";
import type { Allocation, HourlyEntry, ModelRecord, Subscription } from "./records";

const plural = (n: number, one: string, many = `${one}s`) => `${formatCount(n)} ${n === 1 ? one : many}`;

export function formatCount(n: number): string {
  return Math.round(n).toLocaleString("en-US");
}

export function formatMoney(amount: number): string {
  return amount === 0 ? "$0" : `$${amount.toFixed(2)}`;
}

export const GRID_FIRST_HOUR = 8;
export const GRID_END_HOUR = 20;
const WEEKDAYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"];
const DAY_MS = 86_400_000;

export interface GridCell {
  day: string;
  hour: number;
  steps: number;
  sessions: number;
  intensity: number;
  tooltip: string;
}

export interface HourlyGrid {
  days: Array<{ date: string; label: string; cells: GridCell[] }>;
  outsideSteps: number;
  outsideSessions: number;
  heading: string;
  outsideText: string;
}

function activityParts(steps: number, sessions: number): string {
  const parts = [];
  if (steps) parts.push(plural(steps, "call"));
  if (sessions) parts.push(plural(sessions, "session"));
  return parts.join(" · ");
}

/** The seven UTC days ending with `now`'s, hours 08 to 19, filled from the hourly entries. */
export function hourlyGrid(hourly: readonly HourlyEntry[], now: number): HourlyGrid {
  const today = Math.floor(now / DAY_MS) * DAY_MS;
  const dates = Array.from({ length: 7 }, (_, i) => new Date(today - (6 - i) * DAY_MS));
  const cells = new Map<string, { steps: number; sessions: number }>();
  let outsideSteps = 0;
  let outsideSessions = 0;
  const dayKeys = new Set(dates.map((d) => d.toISOString().slice(0, 10)));
  for (const e of hourly) {
    if (dayKeys.has(e.day) && e.hour >= GRID_FIRST_HOUR && e.hour < GRID_END_HOUR) {
      const key = `${e.day} ${e.hour}`;
      const prev = cells.get(key) ?? { steps: 0, sessions: 0 };
      cells.set(key, { steps: prev.steps + e.steps, sessions: prev.sessions + e.sessions });
    } else {
      outsideSteps += e.steps;
      outsideSessions += e.sessions;
    }
  }
  const maxSteps = Math.max(1, ...[...cells.values()].map((c) => c.steps));
  const maxSessions = Math.max(1, ...[...cells.values()].map((c) => c.sessions));
  const totalSteps = hourly.reduce((s, e) => s + e.steps, 0);
  const totalSessions = hourly.reduce((s, e) => s + e.sessions, 0);
  const days = dates.map((d) => {
    const date = d.toISOString().slice(0, 10);
    const label = WEEKDAYS[d.getUTCDay()];
    const row: GridCell[] = [];
    for (let hour = GRID_FIRST_HOUR; hour < GRID_END_HOUR; hour++) {
      const c = cells.get(`${date} ${hour}`) ?? { steps: 0, sessions: 0 };
      const v = Math.max(c.steps / maxSteps, c.sessions / maxSessions);
      const empty = c.steps === 0 && c.sessions === 0;
      const hh = String(hour).padStart(2, "0");
      row.push({
        day: date,
        hour,
        ...c,
        intensity: empty ? 0.04 : 0.04 + 0.8 * v,
        tooltip: `${label} ${hh}:00 UTC · ${empty ? "quiet" : activityParts(c.steps, c.sessions)}`,
      });
    }
    return { date, label, cells: row };
  });
  const what = totalSteps > 0 && totalSessions > 0 ? "calls & sessions by hour" : totalSessions > 0 ? "sessions by hour" : "calls by hour";
  const outside = activityParts(outsideSteps, outsideSessions);
  return {
    days,
    outsideSteps,
    outsideSessions,
    heading: `${what} · last 7 days`,
    outsideText: outside ? `+ ${outside} outside 08:00–20:00 UTC` : "",
  };
}

export interface SplitEntry {
  key: string;
  label: string;
  count: number;
  percent: number;
}

/** Calls per provider group, in group order, then the self-hosted models. */
export function splitCounts(groups: readonly ProviderGroup[], models: readonly ModelRecord[]): Array<Omit<SplitEntry, "percent">> {
  const out = groups.map((g) => ({
    key: g.provider_id,
    label: providerName(g.provider_id),
    count: models.filter((m) => m.provider_id === g.provider_id).reduce((s, m) => s + m.use.count, 0),
  }));
  const selfHosted = models.filter((m) => !m.provider_id).reduce((s, m) => s + m.use.count, 0);
  if (selfHosted > 0) out.push({ key: "self-hosted", label: "Self-hosted", count: selfHosted });
  return out;
}

/**
 * Whole percentages by largest remainder over the counts' own sum, so they add up to 100 and
 * none exceeds it; an entry left at 0 takes a point from the largest one while that has more
 * than 1. Sorted by count, then key. Empty when nothing was counted or the total is not positive.
 */
export function splitPercentages(entries: ReadonlyArray<Omit<SplitEntry, "percent">>, allocationTotal: number): SplitEntry[] {
  const positive = entries.filter((e) => e.count > 0);
  if (positive.length === 0 || !(allocationTotal > 0)) return [];
  const sum = positive.reduce((s, e) => s + e.count, 0);
  const rows = positive.map((e) => {
    const raw = (e.count / sum) * 100;
    return { ...e, percent: Math.floor(raw), frac: raw - Math.floor(raw) };
  });
  let missing = 100 - rows.reduce((s, r) => s + r.percent, 0);
  const byRemainder = [...rows].sort((a, b) => b.frac - a.frac || b.count - a.count || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  for (let i = 0; missing > 0; i = (i + 1) % byRemainder.length, missing--) byRemainder[i].percent += 1;
  if (rows.length <= 100) {
    for (const r of rows) {
      if (r.percent !== 0) continue;
      const largest = rows.reduce((best, x) => (x.percent > best.percent ? x : best));
      if (largest.percent <= 1) break;
      largest.percent -= 1;
      r.percent = 1;
    }
  }
  return rows
    .map(({ key, label, count, percent }) => ({ key, label, count, percent }))
    .sort((a, b) => b.count - a.count || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}

export function percentText(p: number): string {
  return p === 0 ? "<1%" : `${p}%`;
}

/** The note shown when the allocation total and the per-model counts disagree, else null. */
export function mismatchNote(total: number, entries: ReadonlyArray<{ count: number }>): string | null {
  const sum = entries.reduce((s, e) => s + e.count, 0);
  return sum === total ? null : `allocation total ${formatCount(total)} does not match the sum of per-model counts ${formatCount(sum)}`;
}

export interface CostBlock {
  heading: string;
  totalText: string;
  detail: string;
  planText: string;
  tierLine: string;
  weekly: { share: number; text: string } | null;
  planNote: string;
  keysText: string;
}

const MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november", "december"];
const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export function costBlock(allocation: Allocation, subscription: Subscription, groups: readonly ProviderGroup[]): CostBlock {
  const answered = allocation.window_start !== "";
  const spend = answered ? allocation.spend : undefined;
  const monthAt = spend?.month_start ? Date.parse(spend.month_start) : NaN;
  const heading = Number.isNaN(monthAt) ? "cost" : `cost · ${MONTHS[new Date(monthAt).getUTCMonth()]}`;
  const price = subscription.available && typeof subscription.price_usd_monthly === "number" ? subscription.price_usd_monthly : null;
  const metered = spend ? spend.month_usd : null;
  const total = price === null && metered === null ? null : (price ?? 0) + (metered ?? 0);
  let detail: string;
  if (total === null) detail = "spend could not be read";
  else {
    detail = `total this month · ${price !== null ? `${formatMoney(price)} plan` : "no plan price recorded"} + ${metered !== null ? formatMoney(metered) : "—"} metered`;
    if (spend) detail += ` · ${plural(spend.month_steps, "call")}`;
  }
  const seats = groups.flatMap((g) => g.accounts).filter((a) => a.lane === "subscription").length;
  const keys = groups.flatMap((g) => g.accounts).filter((a) => a.lane === "key").length;
  const tier = subscription.available ? subscription.tier_label || subscription.plan || "" : "";
  let weekly: CostBlock["weekly"] = null;
  const week = subscription.seven_day;
  if (subscription.available && week && typeof week.utilization === "number") {
    let text = `${Math.round(week.utilization)}% of the weekly allowance used`;
    const at = week.resets_at ? Date.parse(week.resets_at) : NaN;
    if (!Number.isNaN(at)) {
      const d = new Date(at);
      text += ` · resets ${d.getUTCDate()} ${SHORT_MONTHS[d.getUTCMonth()]}`;
    }
    weekly = { share: Math.min(100, Math.max(0, week.utilization)) / 100, text };
  }
  const planNote =
    price !== null
      ? "paid whether you call or not"
      : subscription.available
        ? "paid whether you call or not · the plan name does not say which tier, and the price is not recorded, so it is withheld rather than guessed"
        : "the plan could not be read just now — this is not a statement that there is none";
  return {
    heading,
    totalText: total === null ? "—" : formatMoney(total),
    detail,
    planText: price === null ? "—" : formatMoney(price),
    tierLine: `${tier ? `${tier} · ` : ""}${seats === 1 ? "1 seat" : `${seats} seats`}`,
    weekly,
    planNote,
    keysText: keys === 0 ? "—" : keys === 1 ? "1 key" : `${keys} keys`,
  };
}

export function effectiveCostText(allocation: Allocation): string {
  const spend = allocation.window_start !== "" ? allocation.spend : undefined;
  if (!spend || !(spend.total_steps > 0)) return "no rate yet — it appears once a step has been routed";
  return `effective cost ${formatMoney((spend.total_usd / spend.total_steps) * 1000)} per 1 000 calls, all time · ${formatCount(allocation.total)} routed all time`;
}

export function terminalText(allocation: Allocation): string {
  if (!allocation.terminal_window_start) return "terminal sessions could not be counted just now — this is not a claim of none";
  const n = allocation.terminal_sessions ?? 0;
  if (n === 0) return "no terminal sessions in this workspace yet";
  const head = `terminal ${plural(n, "session")} all time · `;
  const t = allocation.terminal_spend;
  if (t && t.sessions_priced > 0) {
    return `${head}${formatMoney(t.total_usd)} at API rates across ${formatCount(t.sessions_priced)} of ${formatCount(t.sessions_total ?? n)} — the rest report no cost, so this is a floor`;
  }
  return `${head}no session has reported a cost, so no figure is shown`;
}
