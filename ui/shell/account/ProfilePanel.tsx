import { useCallback, useEffect, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { fetchMe, signOut, updateProfile, type Profile } from "../../auth/authApi";
import { Icon, type IconName } from "../Icon";
import { getPrefs, updatePrefs } from "../prefs";
import { profilePanelStore, useProfilePanel, type ProfileTab } from "../stores";
import { show } from "../toast";
import { useModal } from "../trapFocus";
import { KeysPage } from "./KeysPage";
import { nameFieldFrom, panelInitials, profileUpdateFor, roleFieldFrom, shownName } from "./panelRules";
import { ProfilePage } from "./ProfilePage";
import { SettingsPage } from "./SettingsPage";
import "./account.css";

const PAGES: Array<{ tab: ProfileTab; label: string; icon: IconName }> = [
  { tab: "profile", label: "Profile", icon: "user" },
  { tab: "settings", label: "Settings", icon: "spark" },
  { tab: "keys", label: "API keys", icon: "key" },
];

/** The account sheet: shown only while the panel store says it is open. */
export function ProfilePanel() {
  const { open, tab } = useProfilePanel();
  return open ? <AccountSheet tab={tab} /> : null;
}

/** Lives while the sheet is open: opening loads the profile afresh and drops unsaved edits. */
function AccountSheet({ tab }: { tab: ProfileTab }) {
  const queryClient = useQueryClient();
  const sheetRef = useRef<HTMLDivElement>(null);
  const [profile, setProfile] = useState<Profile | null>(null);
  const [name, setName] = useState("");
  const [role, setRole] = useState(() => getPrefs().role);
  const [saving, setSaving] = useState(false);
  const close = useCallback(() => profilePanelStore.close(), []);
  useModal(sheetRef, close);

  useEffect(() => {
    let live = true;
    fetchMe().then(
      (loaded) => {
        if (!live) return;
        setProfile(loaded);
        setName(nameFieldFrom(loaded));
        setRole(roleFieldFrom(getPrefs().role, loaded));
      },
      () => {
        if (live) setRole(getPrefs().role);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const save = async () => {
    setSaving(true);
    try {
      const update = profileUpdateFor(name);
      if (update) {
        const saved = await updateProfile(update.firstName, update.lastName);
        setProfile(saved);
        queryClient.setQueryData(["auth", "me"], saved);
      }
      // The role stays on this device; the service is not told.
      updatePrefs({ role });
      show("Profile saved");
    } catch {
      show("Could not save — try again");
    } finally {
      setSaving(false);
    }
  };

  const cancel = () => {
    if (profile) setName(nameFieldFrom(profile));
    setRole(roleFieldFrom(getPrefs().role, profile));
  };

  const email = typeof profile?.email === "string" ? profile.email : "";
  const who = shownName(name, profile);
  const initials = panelInitials(who, email);

  return (
    <div className="overlay account-overlay" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div ref={sheetRef} className="account-sheet" role="dialog" aria-modal="true" aria-label="Account">
        <button type="button" className="icon-button account-sheet__close" aria-label="Close" onClick={close}>
          <Icon name="close" />
        </button>
        <aside className="account-nav">
          <div className="account-nav__who">
            <span className="avatar avatar--large" aria-hidden="true">
              {initials}
            </span>
            <strong>{who || "Your account"}</strong>
            {email && <span className="account-nav__email">{email}</span>}
          </div>
          <nav aria-label="Account pages">
            {PAGES.map((page) => (
              <button
                key={page.tab}
                type="button"
                className="account-nav__item"
                aria-current={page.tab === tab ? "page" : undefined}
                onClick={() => profilePanelStore.setTab(page.tab)}
              >
                <Icon name={page.icon} />
                <span>{page.label}</span>
              </button>
            ))}
          </nav>
          <button
            type="button"
            className="account-nav__item account-nav__logout"
            onClick={() => {
              close();
              void signOut();
            }}
          >
            <Icon name="logout" />
            <span>Log out</span>
          </button>
        </aside>
        {/* The page scrolls on a short window: it takes the focus so the keyboard can scroll it too. */}
        <section className="account-page" tabIndex={0} aria-label={PAGES.find((p) => p.tab === tab)?.label}>
          {tab === "profile" && (
            <ProfilePage
              profile={profile}
              initials={initials}
              name={name}
              role={role}
              saving={saving}
              onName={setName}
              onRole={setRole}
              onSave={() => void save()}
              onCancel={cancel}
            />
          )}
          {tab === "settings" && <SettingsPage />}
          {tab === "keys" && <KeysPage />}
        </section>
      </div>
    </div>
  );
}
