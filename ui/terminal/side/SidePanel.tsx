// The terminal's side panel: the agent tree, the workspace graph, the session's tracker under the
// close's progress, and background work. Escape or a press outside it (and outside its overlays)
// closes it.
import { useEffect, useRef, type ReactNode } from "react";
import "./side.css";

export type SideTab = "agents" | "workspace" | "session" | "background";
export const SIDE_TABS: readonly SideTab[] = ["agents", "workspace", "session", "background"];

const HEADERS: Record<SideTab, [string, string]> = {
  agents: ["Agent tree", " · branches & mesh"],
  workspace: ["Agent tree", " · branches & mesh"],
  session: ["Session", " · plan & verification"],
  background: ["Background", " · live agents"],
};

/** Overlays that belong to the panel: while one shows, Escape is theirs. */
const PANEL_OVERLAYS = ".overlay, .wt-files, .ws-search, .ws-picker, .ws-tab-menu, .ws-scrim, .ws-discard";
/** A press inside these does not close the panel (the agent-tree button toggles it itself). */
const PANEL_OWNED = `${PANEL_OVERLAYS}, [data-agent-tree-button]`;

interface Props {
  tab: SideTab;
  onTab: (tab: SideTab) => void;
  /** Running jobs plus live dispatched sessions. */
  running: number;
  legend: ReactNode;
  onClose: () => void;
  children: ReactNode;
}

export function SidePanel({ tab, onTab, running, legend, onClose, children }: Props) {
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !document.querySelector(PANEL_OVERLAYS)) onClose();
    };
    const onDown = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target || ref.current?.contains(target) || target.closest?.(PANEL_OWNED)) return;
      onClose();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [onClose]);
  const [title, subtitle] = HEADERS[tab];
  return (
    <aside ref={ref} className="side-panel" aria-label="side panel">
      <header className="side-panel__head">
        <h2>
          {title}
          <span className="side-panel__sub">{subtitle}</span>
        </h2>
        <button type="button" className="icon-button" title="close (esc)" aria-label="close (esc)" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="side-panel__tabs" role="tablist" aria-label="side panel tabs">
        {SIDE_TABS.map((t) => (
          <button key={t} type="button" role="tab" aria-selected={t === tab} aria-label={t === "background" && running > 0 ? `background, ${running} running` : undefined} onClick={() => onTab(t)}>
            {t}
            {t === "background" && running > 0 && <span className="side-panel__count"> {running}</span>}
          </button>
        ))}
      </div>
      <div className="side-panel__body" role="tabpanel" aria-label={tab}>
        {children}
      </div>
      <footer className="side-panel__legend">{legend}</footer>
    </aside>
  );
}

export const SESSION_LEGEND = "[x] pass · [>] checking · [ ] not run · done ≠ verified";
