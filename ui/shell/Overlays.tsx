import { PlaceholderDialog } from "./PlaceholderDialog";
import { handoffDialogStore, profilePanelStore, useHandoffDialogOpen, useProfilePanel, type ProfileTab } from "./stores";
import { Toasts } from "./Toasts";

const TAB_TITLES: Record<ProfileTab, string> = { profile: "Profile", settings: "Settings", keys: "API keys" };

function ProfilePanel() {
  const { open, tab } = useProfilePanel();
  if (!open) return null;
  return (
    <PlaceholderDialog title="Profile and settings" onClose={profilePanelStore.close} variant="drawer">
      <div className="tabs" role="tablist" aria-label="Panel sections">
        {(Object.keys(TAB_TITLES) as ProfileTab[]).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={t === tab} className="tab" onClick={() => profilePanelStore.setTab(t)}>
            {TAB_TITLES[t]}
          </button>
        ))}
      </div>
      <p>{TAB_TITLES[tab]} is on its way.</p>
    </PlaceholderDialog>
  );
}

function HandoffDialog() {
  const open = useHandoffDialogOpen();
  return open ? <PlaceholderDialog title="Hand off context" onClose={() => handoffDialogStore.setOpen(false)} /> : null;
}

function InboundDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return open ? <PlaceholderDialog title="Inbound hand-offs" onClose={onClose} /> : null;
}

/** Everything drawn over the screens: the hand-off dialogs, the profile panel and the toasts. */
export function Overlays({ inboundOpen, onInboundClose }: { inboundOpen: boolean; onInboundClose: () => void }) {
  return (
    <>
      <HandoffDialog />
      <InboundDialog open={inboundOpen} onClose={onInboundClose} />
      <ProfilePanel />
      <Toasts />
    </>
  );
}
