// A session's tracker as the terminal holds it: the served tracker and the engine's streamed
// section updates, merged by section version so that the newer of the two always wins.

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

export interface Scenario {
  id: string;
  title: string;
  status?: string;
  verdict?: { summary?: string };
  plan_step_id?: string;
  ordinal?: number;
  created_at?: string;
  version?: number;
  [field: string]: unknown;
}

export interface Tracker {
  work_session_id?: string;
  has_tracker?: boolean;
  title?: string;
  goal?: string;
  summary?: Obj;
  plan?: Obj;
  result?: Obj;
  artifacts?: unknown[];
  decisions?: unknown[];
  constraints?: unknown[];
  context?: unknown;
  summary_version?: number;
  plan_version?: number;
  result_version?: number;
  artifacts_version?: number;
  [field: string]: unknown;
}

export type Section = "goal" | "summary" | "plan" | "result" | "artifacts";
const SECTIONS: readonly Section[] = ["goal", "summary", "plan", "result", "artifacts"];
const VERSION_FIELD: Record<Section, keyof Tracker | null> = { goal: null, summary: "summary_version", plan: "plan_version", result: "result_version", artifacts: "artifacts_version" };

export interface TrackerState {
  /** The session the state was built for: a new session under the same slug starts afresh. */
  sessionId: string | null;
  tracker: Tracker | null;
  scenarios: Scenario[];
  /** Section versions, and one per scenario id (`scenario:{id}`). */
  versions: Record<string, number>;
}

export const emptyTracker = (sessionId: string | null = null): TrackerState => ({ sessionId, tracker: null, scenarios: [], versions: {} });

/** By `ordinal` (missing last), then by `created_at` as text. */
export function orderScenarios(list: readonly Scenario[]): Scenario[] {
  return [...list].sort((a, b) => {
    const oa = num(a.ordinal) ?? Infinity;
    const ob = num(b.ordinal) ?? Infinity;
    if (oa !== ob) return oa < ob ? -1 : 1;
    const ca = a.created_at ?? "";
    const cb = b.created_at ?? "";
    return ca < cb ? -1 : ca > cb ? 1 : 0;
  });
}

function readScenario(v: unknown): Scenario | null {
  return isObj(v) && typeof v.id === "string" && v.id !== "" && typeof v.title === "string" ? (v as Scenario) : null;
}

const servedVersion = (answer: Tracker, section: Section): number => {
  const field = VERSION_FIELD[section];
  return field === null ? 0 : (num(answer[field]) ?? 0);
};

/**
 * The tracker endpoint's answer merged into the state: an absent answer or `has_tracker` false
 * empties it; a section the state holds in a newer version than the answer keeps the state's.
 * Scenarios come from the answer; a scenario streamed in a newer version than the one served is kept.
 */
export function hydrate(state: TrackerState, answer: unknown): TrackerState {
  if (!isObj(answer) || answer.has_tracker === false) return emptyTracker(state.sessionId);
  const { scenarios: served, ...rest } = answer as Tracker & { scenarios?: unknown };
  const tracker: Tracker = { ...rest };
  const versions: Record<string, number> = {};
  for (const section of SECTIONS) {
    const mine = state.versions[section];
    const theirs = servedVersion(tracker, section);
    if (state.tracker && mine !== undefined && mine > theirs) {
      copySection(tracker, state.tracker, section);
      versions[section] = mine;
    } else versions[section] = theirs;
  }
  // A served scenario that carries its version is recorded at it, so a replayed older frame
  // cannot take its place; one streamed in a newer version than the one served stays.
  const fromService = (Array.isArray(served) ? served : []).map(readScenario).filter((s): s is Scenario => s !== null);
  const byId = new Map(fromService.map((s) => [s.id, s]));
  for (const s of fromService) {
    const v = num(s.version);
    if (v !== undefined) versions[`scenario:${s.id}`] = v;
  }
  for (const s of state.scenarios) {
    const key = `scenario:${s.id}`;
    const mine = state.versions[key];
    if (mine !== undefined && mine > (versions[key] ?? -Infinity)) {
      byId.set(s.id, s);
      versions[key] = mine;
    }
  }
  return { sessionId: state.sessionId, tracker, scenarios: orderScenarios([...byId.values()]), versions };
}

function copySection(into: Tracker, from: Tracker, section: Section) {
  const field = VERSION_FIELD[section];
  const key = section === "goal" ? "goal" : section;
  const target = into as Obj;
  if (from[key] === undefined) delete target[key];
  else target[key] = from[key];
  if (field !== null && from[field] !== undefined) target[field] = from[field];
}

/** The snapshot of a section in the shape the tracker keeps, or undefined when the shape is wrong. */
function sectionValue(section: Section, snapshot: unknown): unknown {
  switch (section) {
    case "goal":
      if (typeof snapshot === "string") return snapshot;
      if (isObj(snapshot)) return typeof snapshot.text === "string" ? snapshot.text : typeof snapshot.goal === "string" ? snapshot.goal : undefined;
      return undefined;
    case "artifacts":
      if (Array.isArray(snapshot)) return snapshot;
      if (isObj(snapshot)) return Array.isArray(snapshot.artifacts) ? snapshot.artifacts : Array.isArray(snapshot.items) ? snapshot.items : undefined;
      return undefined;
    default:
      return isObj(snapshot) ? snapshot : undefined;
  }
}

/** One engine event: a "session_tracker" section update applied when newer than what is held. */
export function applyTrackerFrame(state: TrackerState, slug: string, e: unknown): TrackerState {
  if (!isObj(e) || e.type !== "session_tracker") return state;
  const version = num(e.version);
  const section = e.section;
  if (version === undefined || typeof section !== "string") return state;
  if (section === "scenario") {
    const scenario = readScenario(e.snapshot);
    if (!scenario) return state;
    const key = `scenario:${scenario.id}`;
    if (version <= (state.versions[key] ?? -Infinity)) return state;
    return { ...state, scenarios: orderScenarios([...state.scenarios.filter((s) => s.id !== scenario.id), scenario]), versions: { ...state.versions, [key]: version } };
  }
  if (!(SECTIONS as readonly string[]).includes(section)) return state;
  const s = section as Section;
  if (version <= (state.versions[s] ?? -Infinity)) return state;
  const value = sectionValue(s, e.snapshot);
  if (value === undefined) return state;
  const tracker: Tracker = { ...(state.tracker ?? { work_session_id: slug, has_tracker: true }) };
  (tracker as Obj)[s] = value;
  const field = VERSION_FIELD[s];
  if (field !== null) tracker[field] = version;
  return { ...state, tracker, versions: { ...state.versions, [s]: version } };
}

export function upsertScenario(state: TrackerState, scenario: unknown): TrackerState {
  const s = readScenario(scenario);
  return s ? { ...state, scenarios: orderScenarios([...state.scenarios.filter((x) => x.id !== s.id), s]) } : state;
}
