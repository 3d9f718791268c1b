// The GitLab dialog's repository picker: the token's repositories as a tree, each checkable into
// the working set, with a branch per tracked repository; every change saves the whole set.
import { useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { RepoSaver } from "./repoSaver";
import { displayName, repoTree, setRef, track, untrack, type RepoEntry } from "./repoRules";
import { repoKeys, saveRepos, useRepoCandidates, useRepoSet } from "./api";

function Highlight({ text, query }: { text: string; query: string }) {
  const i = query ? text.toLowerCase().indexOf(query.toLowerCase()) : -1;
  if (i < 0) return <>{text}</>;
  return (
    <>
      {text.slice(0, i)}
      <mark>{text.slice(i, i + query.length)}</mark>
      {text.slice(i + query.length)}
    </>
  );
}

function BranchField({ repo, onSave }: { repo: RepoEntry; onSave: (ref: string) => void }) {
  const [value, setValue] = useState(repo.git_ref);
  const commit = () => {
    if (value.trim() !== repo.git_ref) onSave(value);
  };
  return (
    <input
      className="pj-branch"
      aria-label={`Branch for ${repo.name}`}
      title={`Branch for ${repo.name} — sessions branch off it and merge back into it. Blank picks it automatically.`}
      placeholder="auto"
      value={value}
      onChange={(e) => setValue(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          commit();
        } else if (e.key === "Escape") {
          e.stopPropagation();
          setValue(repo.git_ref);
        }
      }}
    />
  );
}

export function RepoPicker({ projectKey, integration }: { projectKey: string; integration: string }) {
  const cache = useQueryClient();
  const set = useRepoSet(projectKey);
  const candidates = useRepoCandidates(projectKey, integration);
  const [filter, setFilter] = useState("");
  const [opened, setOpened] = useState<Set<string>>(() => new Set());
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const setKey = repoKeys.set(projectKey);
  const saver = useMemo(
    () =>
      new RepoSaver((repos) => saveRepos(projectKey, repos), {
        saved: (repos) => cache.setQueryData(repoKeys.set(projectKey), repos),
        failed: () => {
          setFailed(true);
          void cache.invalidateQueries({ queryKey: repoKeys.set(projectKey) });
        },
        busy: setSaving,
      }),
    [cache, projectKey],
  );

  if (set.isError) return <p className="pj-error">Repositories unavailable — could not load this track’s repo set.</p>;
  if (set.isPending || candidates.isPending) return <p className="pj-muted">Loading repositories…</p>;

  const tracked = set.data;
  const change = (next: RepoEntry[]) => {
    setFailed(false);
    void cache.cancelQueries({ queryKey: setKey });
    cache.setQueryData(setKey, next);
    saver.save(next);
  };
  const list = candidates.data ?? [];
  const groups = repoTree(list, tracked, filter);
  const filtering = filter.trim() !== "";
  return (
    <section className="pj-repos" aria-label="Repositories">
      <header className="pj-section__head">
        <h4>Repositories</h4>
        <span className="pj-muted">primary opens sessions, the rest ride along</span>
      </header>
      {candidates.isError && <p className="pj-error">Repo list unavailable — connect {integration} first; the tree comes from your token.</p>}
      <input className="pj-repos__filter" aria-label="Filter repositories" placeholder="filter tree…" value={filter} onChange={(e) => setFilter(e.target.value)} />
      {groups.length === 0 ? (
        <p className="pj-muted">{list.length === 0 && tracked.length === 0 ? "The token sees no repositories." : "no match"}</p>
      ) : (
        <ul className="pj-repo-groups">
          {groups.map((g) => {
            const open = filtering || opened.has(g.path);
            const count = g.repos.filter((p) => tracked.some((r) => r.path === p)).length;
            return (
              <li key={g.path}>
                <button
                  type="button"
                  className="pj-group__toggle"
                  aria-expanded={open}
                  onClick={() =>
                    setOpened((s) => {
                      const next = new Set(s);
                      if (!next.delete(g.path)) next.add(g.path);
                      return next;
                    })
                  }
                >
                  <Highlight text={g.path} query={filter.trim()} />
                  {count > 0 && <span className="pj-count">{count} tracked</span>}
                  <span className="pj-count">{g.repos.length} repos</span>
                </button>
                {open && (
                  <ul className="pj-repo-list">
                    {g.repos.map((p) => {
                      const repo = tracked.find((r) => r.path === p);
                      return (
                        <li key={p} className="pj-repo">
                          <label>
                            <input type="checkbox" checked={!!repo} onChange={() => change(repo ? untrack(tracked, p) : track(tracked, p))} />
                            <Highlight text={displayName(p)} query={filter.trim()} />
                          </label>
                          {repo?.role === "primary" && <span className="pj-tag">primary</span>}
                          {repo && <BranchField key={repo.git_ref} repo={repo} onSave={(ref) => change(setRef(tracked, p, ref))} />}
                        </li>
                      );
                    })}
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <p className="pj-muted" role="status">
        {saving ? "Saving…" : failed ? "Save failed — the set was not changed." : "first picked repo is the primary — sessions open on it · branch blank = picked automatically"}
      </p>
    </section>
  );
}
