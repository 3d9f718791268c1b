// The settings of the active workspace: identity and photo, channels, members and invites,
// machines and, for admins, deletion.
import { useState } from "react";
import { useMutation } from "@tanstack/react-query";
import { Link, useNavigate } from "react-router";
import { useSession } from "../../core/useSession";
import { show } from "../../shell/toast";
import { useProjects } from "../projects/queries";
import { switchWorkspace } from "../switchWorkspace";
import { refreshWorkspaces, useWorkspaces, type Workspace } from "../workspaces";
import { deleteWorkspace, renameWorkspace } from "./api";
import { ChannelsSection } from "./ChannelsSection";
import { MembersSection } from "./MembersSection";
import { PhotoControl } from "./PhotoControl";
import { deleteConfirmed, isAdminRole, tokenSub } from "./rules";
import { WorkspaceAvatar } from "./WorkspaceAvatar";
import { failureText } from "../../core/failureText";
import "./workspaces.css";

export default function WorkspaceSettingsScreen() {
  const { activeWorkspaceId, accessToken } = useSession();
  const workspaces = useWorkspaces();
  const projects = useProjects();
  const workspace = workspaces.data?.find((w) => w.workspace_id === activeWorkspaceId);
  if (workspaces.isError) {
    return (
      <div className="ws-settings">
        <p className="ws-error" role="alert">
          {workspaces.error.message}
        </p>
      </div>
    );
  }
  if (!workspace || projects.isPending) {
    return (
      <div className="ws-settings">
        <p className="ws-muted" role="status">
          Loading workspace…
        </p>
      </div>
    );
  }
  return <Settings key={workspace.workspace_id} workspace={workspace} projects={projects.data?.projects ?? []} projectsError={projects.error} mySub={tokenSub(accessToken)} />;
}

interface SettingsProps {
  workspace: Workspace;
  projects: NonNullable<ReturnType<typeof useProjects>["data"]>["projects"];
  projectsError: Error | null;
  mySub: string | null;
}

function Settings({ workspace, projects, projectsError, mySub }: SettingsProps) {
  const isAdmin = isAdminRole(workspace.role);
  const id = workspace.workspace_id;
  return (
    <div className="ws-settings">
      <p className="ws-eyebrow">{workspace.name} · workspace · settings</p>
      <header className="ws-settings__head">
        <WorkspaceAvatar id={id} name={workspace.name} size={48} />
        <div>
          <h1 id="ws-settings-title">Workspace settings</h1>
          <p className="ws-muted">Identity, channels and members for this workspace. Channels group projects inside the workspace — one team, many streams of work.</p>
        </div>
        <Link className="ws-back" to="/projects">
          ← Back to projects
        </Link>
      </header>
      <IdentitySection workspace={workspace} isAdmin={isAdmin} />
      {projectsError && (
        <p className="ws-error" role="alert">
          {projectsError.message}
        </p>
      )}
      <ChannelsSection workspaceId={id} projects={projects} />
      <MembersSection workspaceId={id} isAdmin={isAdmin} mySub={mySub} />
      <MachinesSection />
      {isAdmin && <DeleteSection workspace={workspace} />}
    </div>
  );
}

function IdentitySection({ workspace, isAdmin }: { workspace: Workspace; isAdmin: boolean }) {
  const [name, setName] = useState(workspace.name);
  const [error, setError] = useState<string | null>(null);
  const rename = useMutation({
    mutationFn: (next: string) => renameWorkspace(workspace.workspace_id, next),
    onSuccess: (_, next) => {
      void refreshWorkspaces();
      show(`Workspace renamed to ${next}`);
    },
    onError: (e) => {
      const text = failureText(e, "Could not rename workspace");
      setError(text);
      show(text);
    },
  });
  const trimmed = name.trim();
  const ready = trimmed !== "" && trimmed !== workspace.name && !rename.isPending;
  return (
    <section className="ws-card" aria-labelledby="ws-identity">
      <h2 id="ws-identity">Identity</h2>
      <form
        className="ws-row"
        onSubmit={(e) => {
          e.preventDefault();
          if (!ready) return;
          setError(null);
          rename.mutate(trimmed);
        }}
      >
        <label className="ws-field ws-field--grow">
          <span>Workspace name</span>
          <input value={name} maxLength={80} onChange={(e) => setName(e.target.value)} />
        </label>
        <button type="submit" className="btn btn--primary" disabled={!ready}>
          {rename.isPending ? "Saving…" : "Save"}
        </button>
      </form>
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
      <h3>Workspace photo</h3>
      <PhotoControl workspaceId={workspace.workspace_id} name={workspace.name} isAdmin={isAdmin} />
      <h3>Workspace id</h3>
      <p className="ws-mono">
        {workspace.workspace_id} · your role: {workspace.role}
      </p>
    </section>
  );
}

function MachinesSection() {
  const navigate = useNavigate();
  return (
    <section className="ws-card" aria-labelledby="ws-machines">
      <h2 id="ws-machines">Run sessions on your own Mac</h2>
      <p className="ws-muted">A paired Mac runs sessions on its own disk — no VPN, no inbound port, and nothing copied to the cloud. It dials out.</p>
      <button type="button" className="btn" onClick={() => navigate("/machines")}>
        Machines
      </button>
    </section>
  );
}

function DeleteSection({ workspace }: { workspace: Workspace }) {
  const navigate = useNavigate();
  const { activeWorkspaceId } = useSession();
  const [confirming, setConfirming] = useState(false);
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const remove = useMutation({
    mutationFn: () => deleteWorkspace(workspace.workspace_id),
    onSuccess: () => {
      void refreshWorkspaces();
      if (activeWorkspaceId === workspace.workspace_id) switchWorkspace(null);
      show("Workspace deleted");
      navigate("/");
    },
    onError: (e) => {
      const text = failureText(e, "Could not delete workspace");
      setError(text);
      show(text);
    },
  });
  const ready = deleteConfirmed(typed, workspace.name) && !remove.isPending;
  return (
    <section className="ws-card ws-card--danger" aria-labelledby="ws-delete">
      <h2 id="ws-delete">Delete workspace</h2>
      <p className="ws-muted">This can't be undone. Channels and project grouping are removed; projects themselves survive in the org archive.</p>
      {!confirming ? (
        <button type="button" className="btn ws-btn--danger" onClick={() => setConfirming(true)}>
          Delete workspace
        </button>
      ) : (
        <form
          className="ws-row"
          onSubmit={(e) => {
            e.preventDefault();
            if (!ready) return;
            setError(null);
            remove.mutate();
          }}
        >
          <input autoFocus aria-label="Confirm the workspace name" placeholder={`Type "${workspace.name}" to confirm`} value={typed} onChange={(e) => setTyped(e.target.value)} />
          <button
            type="button"
            className="btn"
            onClick={() => {
              setConfirming(false);
              setTyped("");
            }}
          >
            Cancel
          </button>
          <button type="submit" className="btn ws-btn--danger" disabled={!ready}>
            {remove.isPending ? "Deleting…" : "Delete permanently"}
          </button>
        </form>
      )}
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
