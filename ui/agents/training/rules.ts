// Training and forge rules: the slug, the /train and /forge commands, round
// colours and texts, the signals figures and the knowledge bars.

/** Lower-cased and trimmed, every run of other than a–z and 0–9 made one "-", no "-" at either end. */
export function agentSlug(name: string): string {
  return name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export const GUIDANCE_PLACEHOLDER = "<what it should learn>";
export const NAME_PLACEHOLDER = "<agent-name>";
export const DESCRIPTION_PLACEHOLDER = "<domain · what it owns · what it must not touch>";

/** The round a guidance corresponds to, the guidance as a JSON string literal. */
export function trainCommand(agentId: string, guidance: string): string {
  const g = guidance.trim();
  return `/train ${agentId} ${JSON.stringify(g || GUIDANCE_PLACEHOLDER)}`;
}

export type PermissionClass = "READ_ONLY" | "PROPOSE_AND_PAIR" | "WRITE";

export const PERMISSION_CLASSES: { key: PermissionClass; colour: string; description: string }[] = [
  { key: "READ_ONLY", colour: "#00B9AF", description: "Observes & proposes only. The safe default — power is granted later, separately." },
  { key: "PROPOSE_AND_PAIR", colour: "#FFC53D", description: "Drafts changes and pairs with you to apply. Needs your authorization." },
  { key: "WRITE", colour: "#F2884E", description: "Autonomous writes in its domain. Rare — explicit elevation only." },
];

export const FORGE_PRECONDITIONS: { title: string; text: string }[] = [
  { title: "A capability need is logged", text: "A gap in the radar that no existing agent owns — forges are demand-driven, not speculative." },
  { title: "You approve the name & scope", text: "Agents never self-forge. The forge starts only on your explicit go-ahead." },
  {
    title: "The domain is distinct enough",
    text: "Halcyr compares the scope against every active agent; too much overlap and it trains an existing one instead.",
  },
];

export function forgeCommand(name: string, description: string, perm: PermissionClass): string {
  const slug = agentSlug(name) || NAME_PLACEHOLDER;
  const d = description.trim();
  return `/forge ${slug} ${JSON.stringify(d || DESCRIPTION_PLACEHOLDER)} --perm ${perm}`;
}

/** The forge may begin with a slug longer than one character and a description. */
export function forgeReady(name: string, description: string): boolean {
  return agentSlug(name).length > 1 && description.trim() !== "";
}

const TEAL = new Set(["RELEASED", "MERGED", "DRYRUN_PASSED"]);
const PINK = new Set(["DISCARDED", "DRYRUN_FAILED"]);

export function roundStatusColour(status: string): string {
  if (TEAL.has(status)) return "#3ED3C9";
  if (PINK.has(status)) return "#FF8FB0";
  return "#FFC53D";
}

export interface RoundLike {
  round_id: string;
  guidance?: string | null;
  topic?: string | null;
}

export function roundText(round: RoundLike): string {
  const g = (round.guidance ?? "").trim();
  if (g) return g;
  if (round.topic) return `topic: ${round.topic}`;
  return "learn from signals only";
}

/** The service's rounds, preceded by the one just proposed while the list does not hold it yet. */
export function withProposed<T extends RoundLike>(rounds: readonly T[], proposed: T | null | undefined): T[] {
  if (!proposed || rounds.some((r) => r.round_id === proposed.round_id)) return [...rounds];
  return [proposed, ...rounds];
}

/** Lines of the change log that open a section: "##" and a white-space character. */
export function changelogEntries(changelog: string | null | undefined): number {
  return (changelog ?? "").split(/\r?\n/).filter((l) => /^##\s/.test(l)).length;
}

/** The first non-empty trimmed lines of the change log. */
export function changelogHead(changelog: string | null | undefined, count = 14): string[] {
  return (changelog ?? "")
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter(Boolean)
    .slice(0, count);
}

export interface DomainBar {
  name: string;
  files: number;
  percent: number;
}

/** One bar per domain, as wide as its share of the largest file count (whole percent). */
export function domainBars(domains: readonly { name: string; file_count: number }[]): DomainBar[] {
  const largest = Math.max(0, ...domains.map((d) => d.file_count));
  return domains.map((d) => ({ name: d.name, files: d.file_count, percent: largest > 0 ? Math.round((d.file_count / largest) * 100) : 0 }));
}
