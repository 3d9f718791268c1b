// The card at /join/{token}: what the invite admits to, and joining (signed in) or signing in first.
import type { ReactNode } from "react";
import { useMutation } from "@tanstack/react-query";
import { useNavigate } from "react-router";
import { useSession } from "../../core/useSession";
import { switchWorkspace } from "../switchWorkspace";
import { refreshWorkspaces } from "../workspaces";
import { acceptInvite, useInvitePreview, type InvitePreview } from "./api";
import { savePendingInvite } from "./pendingInvite";
import { countText } from "./rules";
import { InitialsAvatar } from "./WorkspaceAvatar";
import { failureText } from "../../core/failureText";
import "./workspaces.css";

function Card({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <main className="ws-invite">
      <section className="ws-invite__card" aria-label={title ?? "Invite"}>
        {title && <h1>{title}</h1>}
        {children}
      </section>
    </main>
  );
}

function GoHome() {
  const navigate = useNavigate();
  return (
    <button type="button" className="btn" onClick={() => navigate("/")}>
      Go to Halcyr
    </button>
  );
}

function NotFound() {
  return (
    <Card title="Invite not found">
      <p className="ws-muted">This invite link is invalid or no longer exists.</p>
      <GoHome />
    </Card>
  );
}

export function InviteCard({ token }: { token: string | null }) {
  if (token === null || token === "") return <NotFound />;
  return <KnownInvite token={token} />;
}

function KnownInvite({ token }: { token: string }) {
  const preview = useInvitePreview(token);
  if (preview.isPending) {
    return (
      <Card>
        <p className="ws-muted" role="status">
          Loading invite…
        </p>
      </Card>
    );
  }
  if (preview.isError) return <NotFound />;
  const invite = preview.data;
  if (invite.status !== "pending" || invite.expired) {
    return (
      <Card title={invite.expired ? "Invite expired" : "Invite already used"}>
        <p className="ws-muted">Ask a workspace admin for a fresh invite to {invite.workspace_name}.</p>
        <GoHome />
      </Card>
    );
  }
  return <PendingInvite token={token} invite={invite} />;
}

function PendingInvite({ token, invite }: { token: string; invite: InvitePreview }) {
  const navigate = useNavigate();
  const signedIn = Boolean(useSession().accessToken);
  const accept = useMutation({
    mutationFn: () => acceptInvite(token),
    onSuccess: (joined) => {
      void refreshWorkspaces();
      switchWorkspace(joined.workspace_id);
      navigate("/", { replace: true });
    },
  });
  return (
    <Card>
      <div className="ws-invite__who">
        <InitialsAvatar id={invite.workspace_id} name={invite.workspace_name} size={56} />
        <h1>{invite.workspace_name}</h1>
      </div>
      <p>
        <strong>{invite.inviter_name || "A teammate"}</strong> invited you as <strong>{invite.role}</strong>
      </p>
      <p className="ws-muted">{countText(invite.member_count, "member")}</p>
      {signedIn ? (
        <button type="button" className="btn btn--primary btn--block" disabled={accept.isPending} onClick={() => accept.mutate()}>
          {accept.isPending ? "Joining…" : `Join ${invite.workspace_name}`}
        </button>
      ) : (
        <button
          type="button"
          className="btn btn--primary btn--block"
          onClick={() => {
            savePendingInvite(token);
            navigate("/welcome");
          }}
        >
          Sign in to accept
        </button>
      )}
      {accept.isError && (
        <p className="ws-error" role="alert">
          {failureText(accept.error, "Could not accept the invite.")}
        </p>
      )}
    </Card>
  );
}
