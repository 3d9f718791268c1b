import { createStore, useStore } from "../core/store";

export const TOAST_MS = 2600;

export const toastStore = createStore<string | null>(null);
let clearTimer: ReturnType<typeof setTimeout> | null = null;

/** Posts a short message; a new one replaces the last, and each clears 2600 ms after it is posted. */
export function show(message: string): void {
  if (clearTimer !== null) clearTimeout(clearTimer);
  toastStore.set(message);
  clearTimer = setTimeout(() => {
    clearTimer = null;
    toastStore.set(null);
  }, TOAST_MS);
}

export function useToast(): string | null {
  return useStore(toastStore);
}
