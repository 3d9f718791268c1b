import { useRef } from "react";
import { useSession } from "../core/useSession";
import { useModal } from "../shell/trapFocus";
import { avatarColors, initials } from "./avatar";
import { switchWorkspace } from "./switchWorkspace";
import { useWorkspaces, workspaceTitle, type Workspace } from "./workspaces";
import "./workspaceDrawer.css";

function WorkspaceButton({ ws, active, onChoose }: { ws: Workspace; active: boolean; onChoose: (id: string) => void }) {
  const title = workspaceTitle(ws);
  const colors = avatarColors(ws.workspace_id);
  return (
    <button
      type="button"
      className="ws-drawer__item"
      aria-label={title}
      title={title}
      aria-current={active ? "true" : undefined}
      onClick={() => onChoose(ws.workspace_id)}
    >
      <span className="ws-avatar" style={{ background: colors.background, color: colors.ink }} aria-hidden="true">
        {initials(ws.name)}
      </span>
    </button>
  );
}

/** The modal rail of the user's workspaces; choosing one makes it active and closes the rail. */
export function WorkspaceDrawer({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  useModal(ref, onClose);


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
      </div>
    </div>
  );
}
