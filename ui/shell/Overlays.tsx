import { HandoffPanel } from "../handoff/HandoffPanel";
import { InboundPanel } from "../handoff/InboundPanel";
import { usePickUp } from "../handoff/pickUp";
import { ProfilePanel } from "./account/ProfilePanel";
import { handoffDialogStore, useHandoffDialogOpen } from "./stores";
import { Toasts } from "./Toasts";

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
