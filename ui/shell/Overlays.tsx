import { PlaceholderDialog } from "./PlaceholderDialog";
import { ProfilePanel } from "./account/ProfilePanel";
import { handoffDialogStore, useHandoffDialogOpen } from "./stores";
import { Toasts } from "./Toasts";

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
