import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { ChatDrawerSection } from "../../chat/NarrowHome";
import { useSession } from "../../core/useSession";
import { avatarColors, initials } from "../../org/avatar";
import { switchWorkspace } from "../../org/switchWorkspace";
import { useWorkspaces } from "../../org/workspaces";
import { Icon, type IconName } from "../Icon";
import { useModal } from "../trapFocus";
import { closesDrawer } from "./gestures";
import { useSwipe } from "./useSwipe";

const SHORTCUTS: { label: string; icon: IconName; to: string }[] = [
  { label: "Projects", icon: "folders", to: "/projects" },
  { label: "Flow", icon: "flow", to: "/flow" },
  { label: "Terminal", icon: "term", to: "/terminal" },
  { label: "Agents", icon: "bot", to: "/agents" },
];

function Shortcuts({ onClose }: { onClose: () => void }) {
  const navigate = useNavigate();
  return (
    <nav className="nav-drawer__grid" aria-label="Screens">
      {SHORTCUTS.map((s) => (
        <button
          key={s.to}
          type="button"
          className="nav-drawer__shortcut"
          onClick={() => {
            onClose();
            navigate(s.to);
          }}
        >
          <Icon name={s.icon} />
          {s.label}
        </button>
      ))}
    </nav>
  );
}

/** One chip per workspace; choosing one switches to it and leaves the drawer open. */
function WorkspaceChips() {
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  if (workspaces.isPending) return null;
  if (workspaces.isError)
    return (
      <span className="nav-drawer__note" role="alert">
        {workspaces.error.message}{" "}
        <button type="button" className="link-button" onClick={() => void workspaces.refetch()}>
          Retry
        </button>
      </span>
    );
  return (
    <ul className="nav-drawer__workspaces" aria-label="Workspaces">
      {workspaces.data.map((ws) => {
        const colors = avatarColors(ws.workspace_id);
        const active = ws.workspace_id === activeWorkspaceId;
        return (
          <li key={ws.workspace_id}>
            <button
              type="button"
              className="ws-chip"
              title={ws.name}
              aria-label={ws.name}
              aria-current={active ? "true" : undefined}
              style={{ background: colors.background, color: colors.ink }}
              onClick={() => {
                if (!active) switchWorkspace(ws.workspace_id);
              }}
            >
              {initials(ws.name)}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function OpenDrawer({ onClose }: { onClose: () => void }) {
  const panel = useRef<HTMLDivElement>(null);
  const [slidIn, setSlidIn] = useState(false);
  useModal(panel, onClose, { narrow: true });
  useSwipe(panel, closesDrawer, onClose);

  // Drawn closed first and marked open two frames later, so that it slides in.
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setSlidIn(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);

  return (
    <div className={`nav-drawer${slidIn ? " nav-drawer--open" : ""}`} data-open={slidIn || undefined}>
      <div className="nav-drawer__scrim" aria-hidden="true" onPointerDown={onClose} />
      <div ref={panel} className="nav-drawer__panel" role="dialog" aria-modal="true" aria-label="Navigation">
        <ChatDrawerSection onClose={onClose} shortcuts={<Shortcuts onClose={onClose} />} footer={<WorkspaceChips />} />
      </div>
    </div>
  );
}

/** The slide-in navigation of the narrow layout; draws nothing while closed. */
export function NavigationDrawer({ open, onClose }: { open: boolean; onClose: () => void }) {
  return open ? <OpenDrawer onClose={onClose} /> : null;
}
