// The rail of tracks: search, channel groups (or a flat list), the channel filter, new channels,
// and each project's row with its rename and delete actions.
import { useState } from "react";
import { show } from "../../shell/toast";
import { readColors } from "../workspaces/channelStore";
import { channelColor, normaliseChannel } from "../workspaces/rules";
import { ActionMenu, ConfirmDialog, TextDialog } from "./Dialog";
import { deleteProject, renameProject } from "./api";
import type { ProjectSummary } from "./records";
import { barPct, isFlat, matchProjects, projectDot, projectFigures, railGroups, railLine, type RailGroup } from "./rules";
import { useProjectChange } from "./useProjectChange";

function ProjectRow({ project, selected, onSelect }: { project: ProjectSummary; selected: boolean; onSelect: () => void }) {
  const [dialog, setDialog] = useState<"rename" | "delete" | null>(null);
  const change = useProjectChange();
  const f = projectFigures(project);
  return (
    <li className="pj-row" aria-current={selected ? "true" : undefined}>
      <button type="button" className="pj-row__main" onClick={onSelect}>
        <span className={`pj-dot pj-dot--${projectDot(f)}`} aria-hidden="true" />
        <span className="pj-row__name">{project.name}</span>
        <span className="pj-row__line">{railLine(f)}</span>
        <span className="pj-bar" aria-hidden="true">
          <span style={{ width: `${barPct(f.progress)}%` }} />
        </span>
      </button>
      <ActionMenu
        label="Project actions"
        items={[
          { label: "Rename project", onSelect: () => setDialog("rename") },
          { label: "Delete project", onSelect: () => setDialog("delete") },
        ]}
      />
      {dialog === "rename" && (
        <TextDialog
          title="Rename project"
          label="Project name"
          initial={project.name}
          action="Save"
          changedOnly
          onSave={(name) => change(() => renameProject(project.key, name), () => `Renamed to ${name}`, "Could not rename project").then(() => undefined)}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "delete" && (
        <ConfirmDialog
          title="Delete project"
          message={`Permanently delete "${project.name}" and everything under it. This cannot be undone.`}
          action="Delete project"
          onConfirm={() => change(() => deleteProject(project.key), () => `Deleted ${project.name}`, "Could not delete project").then(() => undefined)}
          onClose={() => setDialog(null)}
        />
      )}
    </li>
  );
}

export function ProjectRail({
  projects,
  workspaceId,
  drafts,
  onAddDraft,
  selectedKey,
  onSelect,
  onCreate,
}: {
  projects: ProjectSummary[];
  workspaceId: string | null;
  drafts: string[];
  onAddDraft: (name: string) => void;
  selectedKey: string | null;
  onSelect: (key: string) => void;
  onCreate: (channel?: string) => void;
}) {
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<string>("");
  const [opened, setOpened] = useState<Set<string>>(() => new Set());
  const [newChannel, setNewChannel] = useState(false);
  const colors = readColors(workspaceId);
  const all = railGroups(projects, drafts);
  const flat = isFlat(all);
  const searching = query.trim() !== "";
  const matching = new Set(matchProjects(projects, query).map((p) => p.key));
  const groups: RailGroup[] = all
    .filter((g) => !filter || g.channel === filter)
    .map((g) => ({ ...g, projects: g.projects.filter((p) => matching.has(p.key)) }));
  const nothing = searching && matching.size === 0;
  const isOpen = (channel: string) => searching || filter === channel || opened.has(channel);
  const toggle = (channel: string) =>
    setOpened((s) => {
      const next = new Set(s);
      if (!next.delete(channel)) next.add(channel);
      return next;
    });
  const rows = (list: ProjectSummary[]) => (
    <ul className="pj-rows">
      {list.map((p) => (
        <ProjectRow key={p.key} project={p} selected={p.key === selectedKey} onSelect={() => onSelect(p.key)} />
      ))}
    </ul>
  );
  return (
    <nav className="pj-rail" aria-label="Tracks">
      <header className="pj-rail__head">
        <h2>
          Tracks <span className="pj-count">{projects.length}</span>
        </h2>
        <button type="button" className="btn btn--small" onClick={() => onCreate()}>
          New project
        </button>
      </header>
      <div className="pj-search">
        <input
          type="search"
          aria-label="Search projects"
          placeholder="Search projects"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape" && query) {
              e.stopPropagation();
              setQuery("");
            }
          }}
        />
        {query && (
          <button type="button" className="icon-button" aria-label="Clear search" onClick={() => setQuery("")}>
            ×
          </button>
        )}
      </div>
      {!flat && (
        <label className="pj-field pj-field--inline">
          <span className="sr-only">Channel</span>
          <select aria-label="Channel filter" value={filter} onChange={(e) => setFilter(e.target.value)}>
            <option value="">all channels</option>
            {all
              .filter((g) => g.channel !== null)
              .map((g) => (
                <option key={g.channel} value={g.channel!}>
                  #{g.channel}
                </option>
              ))}
          </select>
        </label>
      )}
      {nothing ? (
        <p className="pj-muted">No projects match “{query.trim()}”.</p>
      ) : flat ? (
        rows(groups[0]?.projects ?? [])
      ) : (
        groups.map((g) =>
          g.channel === null ? (
            g.projects.length > 0 && <div key="(none)">{rows(g.projects)}</div>
          ) : (
            <section key={g.channel} className="pj-group" aria-label={`#${g.channel}`}>
              <header className="pj-group__head">
                <button type="button" className="pj-group__toggle" aria-expanded={isOpen(g.channel)} onClick={() => toggle(g.channel!)}>
                  <span style={{ color: channelColor(g.channel, colors) }}>#</span>
                  <span>{g.channel}</span>
                  <span className="pj-count">{g.projects.length}</span>
                  <span aria-hidden="true">{isOpen(g.channel) ? "▾" : "▸"}</span>
                </button>
                <button
                  type="button"
                  className="icon-button"
                  title={`New project in #${g.channel}`}
                  aria-label={`New project in #${g.channel}`}
                  onClick={() => onCreate(g.channel!)}
                >
                  +
                </button>
              </header>
              {isOpen(g.channel) && (g.projects.length ? rows(g.projects) : <p className="pj-muted">no projects yet — ＋ starts one</p>)}
            </section>
          ),
        )
      )}
      <button type="button" className="pj-link" onClick={() => setNewChannel(true)}>
        ＋ new channel
      </button>
      {newChannel && (
        <TextDialog
          title="New channel"
          label="Channel name"
          placeholder="trading"
          action="Create channel"
          onSave={async (raw) => {
            const name = normaliseChannel(raw);
            if (!name) throw new Error("A channel needs a name");
            const taken = all.some((g) => g.channel?.toLowerCase() === name.toLowerCase());
            if (taken) {
              const text = `#${name} already exists`;
              show(text);
              throw new Error(text);
            }
            onAddDraft(name);
            show(`Channel #${name} ready — add its first project`);
          }}
          onClose={() => setNewChannel(false)}
        />
      )}
    </nav>
  );
}
