import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useAgents } from "../../agents/queries";
import { signOut } from "../../auth/authApi";
import { readUserRecord } from "../../auth/userRecord";
import { chatStore, useChat } from "../../chat/liveChatStore";
import { useSession } from "../../core/useSession";
import { avatarColors, initials } from "../../org/avatar";
import { switchWorkspace } from "../../org/switchWorkspace";
import { useWorkspaces } from "../../org/workspaces";
import { nameInitials, operatorName } from "../accountInitials";
import { Icon } from "../Icon";
import { profilePanelStore } from "../stores";

/** A figure that is not known yet reads "—". */
const figure = (n: number | undefined) => (n === undefined ? "—" : String(n));

function Workspaces() {
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  if (workspaces.isPending)
    return (
      <p className="account__note" role="status">
        Loading workspaces…
      </p>
    );
  if (workspaces.isError)
    return (
      <p className="account__note" role="alert">
        {workspaces.error.message}{" "}
        <button type="button" className="link-button" onClick={() => void workspaces.refetch()}>
          Retry
        </button>
      </p>
    );
  if (workspaces.data.length === 0) return <p className="account__note">No workspaces</p>;
  return (
    <ul className="account__rows">
      {workspaces.data.map((ws) => {
        const colors = avatarColors(ws.workspace_id);
        const active = ws.workspace_id === activeWorkspaceId;
        return (
          <li key={ws.workspace_id}>
            <button type="button" className="account__row" aria-current={active ? "true" : undefined} onClick={() => !active && switchWorkspace(ws.workspace_id)}>
              <span className="ws-chip ws-chip--small" style={{ background: colors.background, color: colors.ink }} aria-hidden="true">
                {initials(ws.name)}
              </span>
              <span className="account__row-label">{ws.name}</span>
              {active && <span className="account__row-hint">current</span>}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

/** The narrow layout's entry to account matters, at "/account". */
export default function NarrowAccountScreen() {
  const navigate = useNavigate();
  const user = readUserRecord();
  const name = operatorName(user?.name);
  const chats = useChat((s) => s.chats.length);
  const workspaces = useWorkspaces();
  const agents = useAgents();
  const chatsText = `${chats} chats`;
  useEffect(() => void chatStore.hydrate(), []);
  return (
    <div className="account">
      <section className="account__hero" aria-label="Signed in as">
        <span className="account__avatar" aria-hidden="true">
          {nameInitials(name)}
        </span>
        <div className="account__who">
          <strong className="account__name">{name}</strong>
          {user?.email && <span className="account__email">{user.email}</span>}
        </div>
      </section>
      <dl className="account__figures">
        <div>
          <dt>chats</dt>
          <dd>{chats}</dd>
        </div>
        <div>
          <dt>workspaces</dt>
          <dd>{figure(workspaces.data?.length)}</dd>
        </div>
        <div>
          <dt>agents</dt>
          <dd>{figure(agents.data?.length)}</dd>
        </div>
      </dl>
      <section aria-labelledby="account-workspaces">
        <h2 id="account-workspaces" className="account__heading">
          Workspaces
        </h2>
        <Workspaces />
      </section>
      <section aria-labelledby="account-preferences">
        <h2 id="account-preferences" className="account__heading">
          Preferences
        </h2>
        <ul className="account__rows">
          <li>
            <button type="button" className="account__row" onClick={() => profilePanelStore.openProfile("settings")}>
              <Icon name="settings" />
              <span className="account__row-label">Settings</span>
            </button>
          </li>
          <li>
            <button type="button" className="account__row" onClick={() => navigate("/memory")}>
              <Icon name="mem" />
              <span className="account__row-label">Memory</span>
              <span className="account__row-hint">{chatsText}</span>
            </button>
          </li>
          <li>
            <button type="button" className="account__row account__row--danger" onClick={() => void signOut()}>
              <Icon name="logout" />
              <span className="account__row-label">Sign out</span>
            </button>
          </li>
        </ul>
      </section>
    </div>
  );
}
