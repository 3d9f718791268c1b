import { useState, type ReactNode } from "react";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { show } from "../../shell/toast";
import { addMemberByEmail, addMemberBySub, createInvite, removeMember, revokeInvite, useInvites, useMembers, workspaceKeys, type Member } from "./api";
import { INVITE_ROLES, MEMBER_ROLES, canRemoveMember, inviteExpiry } from "./rules";
import { InitialsAvatar } from "./WorkspaceAvatar";
import { failureText } from "../../core/failureText";

/** A failure shown in place and as a toast. */
function useProblem(): [string | null, (text: string | null) => void] {
  const [text, setText] = useState<string | null>(null);
  return [
    text,
    (next) => {
      setText(next);
      if (next) show(next);
    },
  ];
}

function RolePicker({ label, roles, value, onChange }: { label: string; roles: readonly string[]; value: string; onChange: (role: string) => void }) {
  return (
    <select aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
      {roles.map((r) => (
        <option key={r} value={r}>
          {r}
        </option>
      ))}
    </select>
  );
}

function Row({ children, onEnter }: { children: ReactNode; onEnter: () => void }) {
  return (
    <form
      className="ws-row"
      onSubmit={(e) => {
        e.preventDefault();
        onEnter();
      }}
    >
      {children}
    </form>
  );
}

/** Members & invites: add or invite by e-mail, add by subject id, pending invites and the member list. */
export function MembersSection({ workspaceId, isAdmin, mySub }: { workspaceId: string; isAdmin: boolean; mySub: string | null }) {
  const cache = useQueryClient();
  const members = useMembers(workspaceId);
  const invites = useInvites(workspaceId, isAdmin);
  const [error, setError] = useProblem();
  const [email, setEmail] = useState("");
  const [inviteRole, setInviteRole] = useState("member");
  const [link, setLink] = useState<string | null>(null);
  const [sub, setSub] = useState("");
  const [subRole, setSubRole] = useState("member");
  const refresh = (key: readonly unknown[]) => void cache.invalidateQueries({ queryKey: key });

  const addOrInvite = useMutation({
    mutationFn: async ({ address, role }: { address: string; role: string }) => {
      if (address) {
        const added = await addMemberByEmail(workspaceId, address, role);
        if (added.added) return { added: true as const, address };
      }
      return { added: false as const, address, invite: await createInvite(workspaceId, address, role) };
    },
    onSuccess: (result) => {
      setEmail("");
      if (result.added) {
        refresh(workspaceKeys.members(workspaceId));
        show(`Added ${result.address} to the workspace`);
        return;
      }
      refresh(workspaceKeys.invites(workspaceId));
      if (result.invite.accept_url) setLink(result.invite.accept_url);
      show(result.address ? `${result.address} isn't registered yet — share this invite link` : "Invite link ready — copy it below");
    },
    onError: (e) => setError(failureText(e, "Could not add or invite")),
  });
  const addBySub = useMutation({
    mutationFn: ({ who, role }: { who: string; role: string }) => addMemberBySub(workspaceId, who, role),
    onSuccess: (_, { who, role }) => {
      setSub("");
      refresh(workspaceKeys.members(workspaceId));
      show(`${who} added as ${role}`);
    },
    onError: (e) => setError(failureText(e, "Could not add member")),
  });
  const remove = useMutation({
    mutationFn: (who: string) => removeMember(workspaceId, who),
    onSuccess: () => {
      refresh(workspaceKeys.members(workspaceId));
      show("Member removed");
    },
    onError: (e) => setError(failureText(e, "Could not remove member")),
  });
  const revoke = useMutation({
    mutationFn: (inviteId: string) => revokeInvite(workspaceId, inviteId),
    onSuccess: () => {
      refresh(workspaceKeys.invites(workspaceId));
      show("Invite revoked");
    },
    onError: (e) => setError(failureText(e, "Could not revoke invite")),
  });

  const submitInvite = () => {
    if (addOrInvite.isPending) return;
    setError(null);
    addOrInvite.mutate({ address: email.trim(), role: inviteRole });
  };
  const submitSub = () => {
    if (!sub.trim() || addBySub.isPending) return;
    setError(null);
    addBySub.mutate({ who: sub.trim(), role: subRole });
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(link ?? "");
      show("Link copied");
    } catch {
      show("Copy failed — select and copy the link");
    }
  };

  const count = members.data?.length ?? 0;
  const pending = isAdmin ? (invites.data ?? []) : [];

  return (
    <section className="ws-card" aria-labelledby="ws-members">
      <h2 id="ws-members">Members &amp; invites · {count}</h2>
      {isAdmin && (
        <>
          <Row onEnter={submitInvite}>
            <input type="email" aria-label="Invite email" placeholder="teammate@email (optional — the link works without it)" value={email} onChange={(e) => setEmail(e.target.value)} />
            <RolePicker label="Invite role" roles={INVITE_ROLES} value={inviteRole} onChange={setInviteRole} />
            <button type="submit" className="btn btn--primary" disabled={addOrInvite.isPending}>
              {addOrInvite.isPending ? "Working…" : "Add / invite"}
            </button>
          </Row>
          <p className="ws-muted">
            The invitee joins by opening the link while signed in — that binds their real account to this workspace. Email delivery is optional (on dev it goes to Mailpit, not a real inbox), so share the link directly.
          </p>
          {link && (
            <div className="ws-link">
              <div className="ws-row">
                <input readOnly aria-label="Invite link" value={link} onFocus={(e) => e.currentTarget.select()} />
                <button type="button" className="btn" onClick={() => void copy()}>
                  Copy link
                </button>
              </div>
              <p className="ws-warn">Copy this now — for security the token is not shown again once you leave. Revoke and re-create if you lose it.</p>
            </div>
          )}
          <Row onEnter={submitSub}>
            <input aria-label="Subject id" placeholder="advanced: add by IdP subject id (UUID) — not an email" value={sub} onChange={(e) => setSub(e.target.value)} />
            <RolePicker label="Member role" roles={MEMBER_ROLES} value={subRole} onChange={setSubRole} />
            <button type="submit" className="btn" disabled={!sub.trim() || addBySub.isPending}>
              {addBySub.isPending ? "Adding…" : "Add member"}
            </button>
          </Row>
          {pending.length > 0 && (
            <ul className="ws-list" aria-label="Pending invites">
              {pending.map((i) => (
                <li key={i.id} className="ws-list__row">
                  <span>
                    {i.email || "share link"} · {i.role} · by {i.invited_by} · expires {inviteExpiry(i.expires_at)}
                  </span>
                  <button type="button" className="btn" disabled={revoke.isPending} onClick={() => (setError(null), revoke.mutate(i.id))}>
                    Revoke
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
      {members.isPending && <p className="ws-muted">loading members…</p>}
      {members.isError && <p className="ws-error">could not load the member directory</p>}
      {members.isSuccess && count === 0 && <p className="ws-muted">no members listed</p>}
      {members.isSuccess && count > 0 && (
        <ul className="ws-list" aria-label="Members">
          {members.data.map((m: Member) => (
            <li key={m.sub} className="ws-list__row">
              <InitialsAvatar id={m.sub} name={m.display_name || m.sub} size={28} />
              <span className="ws-list__who">
                {m.display_name || m.sub}
                {m.email ? ` · ${m.email}` : ""}
              </span>
              <span className="ws-role">{m.role}</span>
              {canRemoveMember(m, isAdmin, mySub) && (
                <button type="button" className="btn" aria-label={`Remove ${m.display_name || m.sub}`} disabled={remove.isPending} onClick={() => (setError(null), remove.mutate(m.sub))}>
                  Remove
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      <p className="ws-muted">
        {isAdmin
          ? "Invite by email to send a join link, or leave the email empty for a copyable link. Accepting an invite adds the person to this workspace directly — no approval queue."
          : "Only a workspace admin can invite or remove members."}
      </p>
    </section>
  );
}
