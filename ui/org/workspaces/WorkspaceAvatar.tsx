import { avatarColors, initials } from "../avatar";
import { useLogo } from "./api";

/** Initials on the colour of an id: a workspace (by its id) or a member (by their subject). */
export function InitialsAvatar({ id, name, size = 44, className = "" }: { id: string; name: string; size?: number; className?: string }) {
  const colors = avatarColors(id);
  return (
    <span
      className={`ws-avatar ${className}`}
      style={{ background: colors.background, color: colors.ink, width: size, height: size, fontSize: Math.round(size * 0.36) }}
      aria-hidden="true"
    >
      {initials(name)}
    </span>
  );
}

/** A workspace's photo, else its initials. */
export function WorkspaceAvatar({ id, name, size = 44, withPhoto = true }: { id: string; name: string; size?: number; withPhoto?: boolean }) {
  const logo = useLogo(withPhoto ? id : null);
  const url = logo.data;
  if (url) return <img className="ws-avatar ws-avatar--photo" src={url} alt="" width={size} height={size} />;
  return <InitialsAvatar id={id} name={name} size={size} />;
}
