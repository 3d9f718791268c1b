import { HandoffPanel } from "../handoff/HandoffPanel";
import { InboundPanel } from "../handoff/InboundPanel";
import { usePickUp } from "../handoff/pickUp";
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
  return <HandoffPanel open={open} onClose={closeHandoff} />;
}

const closeHandoff = () => handoffDialogStore.setOpen(false);

interface InboundProps {
  inboundOpen: boolean;
  /** Closes the inbound dialog (the shell re-polls the count). */
  onInboundClose: () => void;
  onInboundChanged: () => void;
}

function InboundDialog({ inboundOpen, onInboundClose, onInboundChanged }: InboundProps) {
  const pickUp = usePickUp();
  const onPickUp = (text: string) => {
    onInboundClose();
    pickUp(text);
  };
  return <InboundPanel open={inboundOpen} onClose={onInboundClose} onChanged={onInboundChanged} onPickUp={onPickUp} />;
}

/** Everything drawn over the screens: the hand-off dialogs, the profile panel and the toasts. */
export function Overlays(inbound: InboundProps) {
  return (
    <>
      <HandoffDialog />
      <InboundDialog {...inbound} />
      <ProfilePanel />
      <Toasts />
    </>
  );
}
