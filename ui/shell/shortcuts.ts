import { useEffect } from "react";

export type ShortcutAction = "home" | "settings";

export interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** Which application shortcut a key press is, given whether the focus is in an editable field. */
export function shortcutFor(e: KeyLike, inEditable: boolean): ShortcutAction | null {
  const mod = e.metaKey || e.ctrlKey;
  if (!mod) return null;
  if (e.shiftKey && e.key.toLowerCase() === "j") return "home";
  if (e.key === "," && !e.altKey && !inEditable) return "settings";
  return null;
}

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLInputElement) return true;
  return target.isContentEditable;
}

/** Installs the application shortcuts on the window while the shell is shown. */
export function useShortcuts(actions: Record<ShortcutAction, () => void>): void {
  const { home, settings } = actions;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = shortcutFor(e, isEditableTarget(e.target));
      if (!action) return;
      e.preventDefault();
      if (action === "home") home();
      else settings();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [home, settings]);
}
