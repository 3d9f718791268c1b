// The repository picker's rules: the tree of candidates and tracked repositories, the filter,
// unique names, and the primary election when the set changes.

export interface RepoEntry {
  name: string;
  path: string;
  role: "primary" | "warm";
  git_ref: string;
}

export interface Candidate {
  path: string;
  name?: string;
}

/** The last path segment without ".git". */
export function displayName(path: string): string {
  const last = path.split("/").filter(Boolean).pop() ?? path;
  return last.replace(/\.git$/i, "");
}

/** The path before the last "/"; the top level is "(root)". */
export function parentPath(path: string): string {
  const i = path.lastIndexOf("/");
  return i > 0 ? path.slice(0, i) : "(root)";
}

export interface RepoGroup {
  path: string;
  repos: string[];
}

/** Candidates first (in order), then tracked repositories, no path twice, grouped by parent path. */
export function repoTree(candidates: readonly Candidate[], tracked: readonly RepoEntry[], filter = ""): RepoGroup[] {
  const paths: string[] = [];
  for (const p of [...candidates.map((c) => c.path), ...tracked.map((r) => r.path)]) if (!paths.includes(p)) paths.push(p);
  const q = filter.trim().toLowerCase();
  const groups = new Map<string, string[]>();
  for (const p of paths) {
    const parent = parentPath(p);
    if (q && !displayName(p).toLowerCase().includes(q) && !parent.toLowerCase().includes(q)) continue;
    groups.set(parent, [...(groups.get(parent) ?? []), p]);
  }
  return [...groups].map(([path, repos]) => ({ path, repos }));
}

/** A name not yet taken: the display name, else the last two segments joined by "-", else "-2", "-3"… */
export function uniqueName(path: string, taken: readonly string[]): string {
  const base = displayName(path);
  if (!taken.includes(base)) return base;
  const segments = path.split("/").filter(Boolean);
  if (segments.length >= 2) {
    const two = `${segments[segments.length - 2]}-${base}`;
    if (!taken.includes(two)) return two;
  }
  for (let n = 2; ; n++) if (!taken.includes(`${base}-${n}`)) return `${base}-${n}`;
}

/** Adds a repository: primary when the set has none, else warm. */
export function track(set: readonly RepoEntry[], path: string): RepoEntry[] {
  if (set.some((r) => r.path === path)) return [...set];
  const role = set.some((r) => r.role === "primary") ? "warm" : "primary";
  return [...set, { name: uniqueName(path, set.map((r) => r.name)), path, role, git_ref: "" }];
}

/** Removes a repository; when no primary remains, the first remaining one becomes primary. */
export function untrack(set: readonly RepoEntry[], path: string): RepoEntry[] {
  const left = set.filter((r) => r.path !== path);
  if (left.length && !left.some((r) => r.role === "primary")) left[0] = { ...left[0], role: "primary" };
  return left;
}

export const setRef = (set: readonly RepoEntry[], path: string, ref: string): RepoEntry[] =>
  set.map((r) => (r.path === path ? { ...r, git_ref: ref.trim() } : r));
