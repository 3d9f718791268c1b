import { useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useSession } from "../core/useSession";
import { Icon } from "../shell/Icon";
import { useModal } from "../shell/trapFocus";
import { switchWorkspace } from "./switchWorkspace";
import { CreateWorkspaceDialog } from "./workspaces/CreateWorkspaceDialog";
import { WorkspaceAvatar } from "./workspaces/WorkspaceAvatar";
import { useWorkspaces, workspaceTitle, type Workspace } from "./workspaces";
import "./workspaceDrawer.css";

function WorkspaceButton({ ws, active, onChoose }: { ws: Workspace; active: boolean; onChoose: (id: string) => void }) {
  const title = workspaceTitle(ws);
  return (
    <button
      type="button"
      className="ws-drawer__item"
      aria-label={title}
      title={title}
      aria-current={active ? "true" : undefined}
      onClick={() => onChoose(ws.workspace_id)}
    >
      <WorkspaceAvatar id={ws.workspace_id} name={ws.name} />
    </button>
  );
}

/**
 * The modal rail of the user's workspaces; choosing one makes it active and closes the rail.
 * "New workspace" swaps the rail for the create dialog; the gear opens the active one's settings.
 */
export function WorkspaceDrawer({ onClose }: { onClose: () => void }) {
  const [creating, setCreating] = useState(false);
  if (creating) return <CreateWorkspaceDialog onClose={onClose} />;
  return <WorkspaceRail onClose={onClose} onNew={() => setCreating(true)} />;
}

function WorkspaceRail({ onClose, onNew }: { onClose: () => void; onNew: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const navigate = useNavigate();
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  useModal(ref, onClose);
  const activeListed = workspaces.data?.some((ws) => ws.workspace_id === activeWorkspaceId) ?? false;

  const choose = (id: string) => {
    switchWorkspace(id);
    onClose();
  };

  return (
    <div className="ws-drawer" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="ws-drawer__rail" role="dialog" aria-modal="true" aria-label="Workspaces">
        {workspaces.isPending && (
          <p className="ws-drawer__note" role="status">
            Loading…
          </p>
        )}
        {workspaces.isError && (
          <div className="ws-drawer__note ws-drawer__note--error" role="alert">
            <p>{workspaces.error.message}</p>
            <button type="button" className="ws-drawer__retry" onClick={() => void workspaces.refetch()}>
              Retry
            </button>
          </div>
        )}
        {workspaces.isSuccess && workspaces.data.length === 0 && <p className="ws-drawer__note">No workspaces</p>}
        {workspaces.isSuccess && workspaces.data.length > 0 && (
          <ul className="ws-drawer__list">
            {workspaces.data.map((ws) => (
              <li key={ws.workspace_id}>
                <WorkspaceButton ws={ws} active={ws.workspace_id === activeWorkspaceId} onChoose={choose} />
              </li>
            ))}
          </ul>
        )}
        <div className="ws-drawer__tools">
          <button type="button" className="ws-drawer__tool" title="New workspace" aria-label="New workspace" onClick={onNew}>
            <Icon name="plus" />
          </button>
          {activeListed && (
            <button
              type="button"
              className="ws-drawer__tool"
              title="Workspace settings"
              aria-label="Workspace settings"
              onClick={() => {
                onClose();
                navigate("/workspace/settings");
              }}
            >
              <Icon name="settings" />
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
