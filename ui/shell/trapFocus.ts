import { useEffect, type RefObject } from "react";

const FOCUSABLE = "a[href], button:not([disabled]), textarea:not([disabled]), input:not([disabled]), select:not([disabled]), [tabindex]";

function isEditable(el: Element | null): boolean {
  if (!el) return false;
  if (el instanceof HTMLTextAreaElement) return true;
  if (el instanceof HTMLInputElement) return !["button", "checkbox", "radio", "submit", "reset", "range", "color", "file"].includes(el.type);
  return el instanceof HTMLElement && el.isContentEditable;
}

function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => {
    if (el.tabIndex < 0) return false;
    if (el.hasAttribute("disabled")) return false;
    const style = getComputedStyle(el);
    return style.visibility !== "hidden" && style.display !== "none" && !el.closest("[hidden]");
  });
}

export interface TrapOptions {
  /** On the narrow layout the focus is not handed back to a text field (it would raise the keyboard). */
  narrow?: boolean;
}

/** Keeps Tab inside a dialog while it is open; returns the release that restores the earlier focus. */
export function trapFocus(container: HTMLElement, options: TrapOptions = {}): () => void {
  const previous = document.activeElement as HTMLElement | null;
  if (!container.hasAttribute("tabindex")) container.setAttribute("tabindex", "-1");
  container.focus({ preventScroll: true });

  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "Tab") return;
    const items = focusables(container);
    e.preventDefault();
    if (items.length === 0) return;
    const active = document.activeElement as HTMLElement | null;
    const index = active ? items.indexOf(active) : -1;
    const outside = index === -1;
    if (e.shiftKey) items[outside || index === 0 ? items.length - 1 : index - 1].focus();
    else items[outside || index === items.length - 1 ? 0 : index + 1].focus();
  };
  document.addEventListener("keydown", onKey, true);

  return () => {
    document.removeEventListener("keydown", onKey, true);
    if (!previous || !previous.isConnected) return;
    if (options.narrow && isEditable(previous)) return;
    previous.focus({ preventScroll: true });
  };
}

export function useFocusTrap(ref: RefObject<HTMLElement | null>, active: boolean, options: TrapOptions = {}): void {
  const narrow = options.narrow ?? false;
  useEffect(() => {
    const el = ref.current;
    if (!active || !el) return;
    return trapFocus(el, { narrow });
  }, [ref, active, narrow]);
}

/** A modal while mounted: Tab stays inside it, and Escape closes it. */
export function useModal(ref: RefObject<HTMLElement | null>, onClose: () => void, options: TrapOptions = {}): void {
  useFocusTrap(ref, true, options);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);
}
