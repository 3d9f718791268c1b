// A session tab's menu at the pointer: "Close & finish", "Detach", "Discard…".
import "./sessions.css";
import { useEffect, useRef } from "react";

export const TAB_MENU_WIDTH = 232;

interface Props {
  slug: string;
  at: { x: number; y: number };
  closing: boolean;
  onCloseFinish: () => void;
  onDetach: () => void;
  onDiscard: () => void;
  onDismiss: () => void;
}

export function TabMenu({ slug, at, closing, onCloseFinish, onDetach, onDiscard, onDismiss }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onDismiss();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onDismiss]);
  const pick = (action: () => void) => () => {
    onDismiss();
    action();
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const items = [...(ref.current?.querySelectorAll<HTMLButtonElement>("button:not(:disabled)") ?? [])];
    const k = items.indexOf(document.activeElement as HTMLButtonElement);
    items[(k + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length]?.focus();
  };
  return (
    <>
      <div className="ws-scrim" onMouseDown={onDismiss} />
      <div
        ref={ref}
        className="ws-tab-menu"
        role="menu"
        aria-label={slug}
        style={{ left: Math.max(0, Math.min(at.x, window.innerWidth - TAB_MENU_WIDTH)), top: at.y }}
        onKeyDown={onKeyDown}
      >
        <p className="ws-tab-menu__title" aria-hidden="true">
          {slug}
        </p>
        <button type="button" role="menuitem" disabled={closing} onClick={pick(onCloseFinish)}>
          <span>{closing ? "Finishing…" : "Close & finish"}</span>
          <small>{closing ? "protocol running" : "commit · MR · publish · close"}</small>
        </button>
        <button type="button" role="menuitem" onClick={pick(onDetach)}>
          <span>Detach</span>
          <small>close tab · session lives</small>
        </button>
        <button type="button" role="menuitem" onClick={pick(onDiscard)}>
          <span>Discard…</span>
          <small>delete the worktree</small>
        </button>
      </div>
    </>
  );
}
