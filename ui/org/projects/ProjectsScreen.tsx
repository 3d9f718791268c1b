// "/projects": the rail of tracks and the selected project's pane, or the empty hero.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { ProblemBanner } from "../../core/ProblemBanner";
import { useSession } from "../../core/useSession";
import { show } from "../../shell/toast";
import { readDrafts, writeDrafts } from "../workspaces/channelStore";
import { projectChannel } from "../workspaces/rules";
import { useWorkspaces } from "../workspaces";
import { CreateProjectDialog } from "./CreateDialogs";
import { ProjectPane } from "./ProjectPane";
import { ProjectRail } from "./ProjectRail";
import { createProject } from "./api";
import { projectKeys, useProjects } from "./queries";
import { railGroups } from "./rules";
import { failureText } from "../../core/failureText";
import "./projects.css";

const DEGRADED = "The Halcyr root could not be resolved, so the project index is unavailable.";

export default function ProjectsScreen() {
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  const cache = useQueryClient();
  const list = useProjects("all");
  const [selected, setSelected] = useState<string | null>(null);
  const [creating, setCreating] = useState<{ channel?: string } | null>(null);
  const [drafts, setDrafts] = useState(() => readDrafts(activeWorkspaceId));
  const projects = list.data?.projects ?? [];

  // Drafts that have gained projects are real channels now: shown as such, and dropped from storage.
  const used = new Set(projects.map((p) => projectChannel(p).toLowerCase()));
  const liveDrafts = drafts.filter((d) => !used.has(d.toLowerCase()));
  const stale = list.data !== undefined && liveDrafts.length !== drafts.length;
  useEffect(() => {
    if (stale) writeDrafts(activeWorkspaceId, liveDrafts);
  }, [stale, liveDrafts, activeWorkspaceId]);

  if (list.isPending) return <p className="pj-screen pj-muted">Loading projects…</p>;
  if (list.isError) {
    return (
      <div className="pj-screen">
        <ProblemBanner error={list.error} onRetry={() => void list.refetch()} />
      </div>
    );
  }
  if (list.data.degraded) {
    return (
      <div className="pj-screen pj-hero" role="status">
        <h1>Projects unavailable</h1>
        <p>{list.data.reason || DEGRADED}</p>
      </div>
    );
  }

  const workspaceName = workspaces.data?.find((w) => w.workspace_id === activeWorkspaceId)?.name || "workspace";
  const channels = railGroups(projects, liveDrafts).flatMap((g) => (g.channel ? [g.channel] : []));
  const dialog = creating && (
    <CreateProjectDialog
      channels={channels}
      initialChannel={creating.channel}
      onCreate={async (slug, name, channel) => {
        try {
          const made = await createProject(slug, name, channel);
          await cache.invalidateQueries({ queryKey: projectKeys.all });
          show(`Created ${made?.name ?? name}`);
          setSelected(made?.key ?? slug);
        } catch (e) {
          show(failureText(e, "Could not create project"));
          throw e;
        }
      }}
      onClose={() => setCreating(null)}
    />
  );

  if (projects.length === 0) {
    return (
      <div className="pj-screen pj-hero">
        <span className="pj-muted">workspace · 0 projects</span>
        <h1>
          The swarm is <em>idle.</em>
          <br />
          Give it something to build.
        </h1>
        <p>
          A project is the long-lived umbrella your agents orchestrate work inside — products, capabilities, epics, flows. Create the first one and the core
          comes alive.
        </p>
        <button type="button" className="btn btn--primary" onClick={() => setCreating({})}>
          Create your first project
        </button>
        {dialog}
      </div>
    );
  }

  const current = projects.find((p) => p.key === selected) ?? projects[0];
  return (
    <div className="pj-screen pj-layout">
      <h1 className="sr-only">Projects</h1>
      <ProjectRail
        projects={projects}
        workspaceId={activeWorkspaceId}
        drafts={liveDrafts}
        onAddDraft={(name) => {
          const next = [...liveDrafts, name];
          writeDrafts(activeWorkspaceId, next);
          setDrafts(next);
        }}
        selectedKey={current.key}
        onSelect={setSelected}
        onCreate={(channel) => setCreating({ channel })}
      />
      <ProjectPane key={current.key} project={current} workspaceName={workspaceName} />
      {dialog}
    </div>
  );
}
