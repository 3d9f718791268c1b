import { createStore, useStore } from "../core/store";

export type ProfileTab = "profile" | "settings" | "keys";

interface PanelState {
  open: boolean;
  tab: ProfileTab;
}

const panel = createStore<PanelState>({ open: false, tab: "profile" });

/** Open flag and tab of the profile and settings panel. */
export const profilePanelStore = {
  get: panel.get,
  subscribe: panel.subscribe,
  openProfile(tab: ProfileTab = "profile") {
    panel.set({ open: true, tab });
  },
  setTab(tab: ProfileTab) {
    panel.set({ ...panel.get(), tab });
  },
  close() {
    if (panel.get().open) panel.set({ ...panel.get(), open: false });
  },
};

export const useProfilePanel = () => useStore(profilePanelStore);

const handoff = createStore(false);

/** Whether the hand-off dialog is open; opened by every "Hand off context" button. */
export const handoffDialogStore = {
  get: handoff.get,
  subscribe: handoff.subscribe,
  get open() {
    return handoff.get();
  },
  setOpen: (open: boolean) => handoff.set(open),
};

export const useHandoffDialogOpen = () => useStore(handoffDialogStore);
