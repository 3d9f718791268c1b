import { useSyncExternalStore } from "react";
import { getPrefs, subscribePrefs, type Prefs } from "../prefs";

/** The current preferences, followed live. */
export function usePrefs(): Prefs {
  return useSyncExternalStore(subscribePrefs, getPrefs, getPrefs);
}
