import { useId } from "react";
import type { Profile } from "../../auth/authApi";
import { useSession } from "../../core/useSession";
import { show } from "../toast";

interface Props {
  profile: Profile | null;
  initials: string;
  name: string;
  role: string;
  saving: boolean;
  onName: (name: string) => void;
  onRole: (role: string) => void;
  onSave: () => void;
  onCancel: () => void;
}

/** How the operator appears: the avatar, the name and role fields, the e-mail and workspace. */
export function ProfilePage({ profile, initials, name, role, saving, onName, onRole, onSave, onCancel }: Props) {
  const workspace = useSession().activeWorkspaceId;
  const nameId = useId();
  const roleId = useId();
  const email = typeof profile?.email === "string" && profile.email ? profile.email : "";
  return (
    <form
      className="account-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!saving) onSave();
      }}
    >
      <h2>Profile</h2>
      <p className="account-page__lede">How you appear across Halcyr and to your teammates.</p>
      <div className="account-row">
        <span className="account-row__label">Avatar</span>
        <span className="account-row__value account-avatar-row">
          <span className="avatar account-avatar" aria-hidden="true">
            {initials}
          </span>
          <button type="button" className="btn" onClick={() => show("Avatar upload is coming soon")}>
            Change
          </button>
        </span>
      </div>
      <div className="account-row">
        <label className="account-row__label" htmlFor={nameId}>
          Full name
        </label>
        <input id={nameId} className="account-input" value={name} placeholder="Your name" autoComplete="name" onChange={(e) => onName(e.target.value)} />
      </div>
      <div className="account-row">
        <span className="account-row__label">Email</span>
        <span className="account-row__value">
          {email || "—"}
          {profile?.emailVerified === true && <span className="account-badge">verified</span>}
        </span>
      </div>
      <div className="account-row">
        <label className="account-row__label" htmlFor={roleId}>
          Role
        </label>
        <input id={roleId} className="account-input" value={role} placeholder="Your role" onChange={(e) => onRole(e.target.value)} />
      </div>
      <div className="account-row">
        <span className="account-row__label">Workspace</span>
        <span className="account-row__value account-mono">{workspace && workspace !== "new" ? workspace : "—"}</span>
      </div>
      <div className="account-actions">
        <button type="button" className="btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="btn btn--primary" disabled={saving}>
          {saving ? "Saving…" : "Save changes"}
        </button>
      </div>
    </form>
  );
}
