import { useCallback, useEffect, useId, useRef, useState } from "react";
import { useDismiss } from "../core/useDismiss";
import { signOut } from "../auth/authApi";
import { accountInitials, fullName } from "./accountInitials";
import { Icon, type IconName } from "./Icon";
import { useProfile } from "./profile";
import { profilePanelStore, type ProfileTab } from "./stores";

const ITEMS: Array<{ tab: ProfileTab; label: string; icon: IconName; hint?: string }> = [
  { tab: "profile", label: "Profile", icon: "user" },
  { tab: "settings", label: "Settings", icon: "settings", hint: "⌘," },
  { tab: "keys", label: "API keys", icon: "key" },
];

export function AccountMenu() {
  const profile = useProfile(true).data ?? null;
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const menuId = useId();
  const initials = accountInitials(profile);
  const name = fullName(profile);
  const email = typeof profile?.email === "string" ? profile.email : "";

  useDismiss(open, close, buttonRef, menuRef);
  useEffect(() => {
    if (open) menuRef.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
  }, [open]);

  const onMenuKey = (e: React.KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const items = [...(menuRef.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const i = items.indexOf(document.activeElement as HTMLElement);
    const next = e.key === "ArrowDown" ? (i + 1) % items.length : (i - 1 + items.length) % items.length;
    items[next]?.focus();
  };

  return (
    <div className="account">
      <button
        ref={buttonRef}
        type="button"
        className="avatar"
        aria-label="Account menu"
        title="Account"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        {initials}
      </button>
      {open && (
        <div ref={menuRef} id={menuId} className="account-menu" role="menu" aria-label="Account" onKeyDown={onMenuKey}>
          <div className="account-menu__head">
            <span className="avatar avatar--large" aria-hidden="true">
              {initials}
            </span>
            <span className="account-menu__who">
              <strong>{name || "Your account"}</strong>
              {email && <span>{email}</span>}
            </span>
          </div>
          {ITEMS.map((item) => (
            <button
              key={item.tab}
              type="button"
              role="menuitem"
              className="account-menu__item"
              onClick={() => {
                setOpen(false);
                profilePanelStore.openProfile(item.tab);
              }}
            >
              <Icon name={item.icon} />
              <span>{item.label}</span>
              {item.hint && <kbd aria-hidden="true">{item.hint}</kbd>}
            </button>
          ))}
          <div className="account-menu__sep" role="separator" />
          <button
            type="button"
            role="menuitem"
            className="account-menu__item account-menu__item--danger"
            onClick={() => {
              setOpen(false);
              void signOut();
            }}
          >
            <Icon name="logout" />
            <span>Log out</span>
          </button>
        </div>
      )}
    </div>
  );
}
