import { useCallback, useId, useLayoutEffect, useRef, useState } from "react";
import { summarizeBackground, type BackgroundSummary } from "./background";
import { panelPosition, type PanelPlace } from "./panelPosition";
import { useBrainStatus, useHealth } from "./status";
import { useDismiss } from "./useDismiss";
import "./BackgroundStatus.css";

export function accessibleStatusName(summary: BackgroundSummary): string {
  const n = summary.problems.length;
  return `Background status: ${summary.label}` + (n > 0 ? `, ${n} problem${n === 1 ? "" : "s"}` : "");
}

/** The one-word status of the service and index, with its details panel. */
export function BackgroundStatus() {
  const health = useHealth();
  const brain = useBrainStatus();
  const summary = summarizeBackground(health.data, health.isError, brain.data, brain.isError);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<PanelPlace | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const panelId = useId();

  const reposition = useCallback(() => {
    const button = buttonRef.current;
    const panel = panelRef.current;
    if (!button || !panel) return;
    const bar = button.closest("[data-topbar]");
    setPlace(
      panelPosition(
        button.getBoundingClientRect(),
        bar ? bar.getBoundingClientRect().bottom : null,
        panel.offsetWidth,
        document.documentElement.clientWidth || window.innerWidth,
      ),
    );
  }, []);

  useLayoutEffect(() => {
    if (!open) return;
    reposition();
    window.addEventListener("resize", reposition);
    window.addEventListener("scroll", reposition, true);
    return () => {
      window.removeEventListener("resize", reposition);
      window.removeEventListener("scroll", reposition, true);
    };
  }, [open, reposition]);

  useDismiss(open, close, buttonRef, panelRef);

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={`bg-status bg-status--${summary.severity}`}
        aria-label={accessibleStatusName(summary)}
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        <span className={`bg-status__dot${summary.busy ? " bg-status__dot--busy" : ""}`} aria-hidden="true" />
        <span className="bg-status__label">{summary.label}</span>
      </button>
      {open && (
        <div
          ref={panelRef}
          id={panelId}
          role="dialog"
          aria-label="Background status"
          className="bg-panel"
          style={place ? { top: place.top, left: place.left } : { visibility: "hidden" }}
        >
          <div className="bg-panel__head">
            <h2 className="bg-panel__title">Background</h2>
            {summary.showCount && (
              <span className="bg-panel__count">
                {summary.doneCount} / {summary.totalCount}
              </span>
            )}
          </div>
          <ul className="bg-panel__rows">
            {summary.rows.map((row) => (
              <li key={row.key} className="bg-panel__row" data-row={row.key}>
                <span className={`bg-mark bg-mark--${row.severity}`} aria-hidden="true" />
                <span className="bg-panel__label">{row.label}</span>
                <span className="bg-panel__value">{row.value}</span>
                {row.progress !== undefined && (
                  <progress className="bg-panel__progress" max={100} value={Math.round(row.progress * 100)}>
                    {Math.round(row.progress * 100)}%
                  </progress>
                )}
              </li>
            ))}
          </ul>
          {summary.problems.length > 0
            ? summary.problems.map((p, i) => (
                <p key={i} className="bg-panel__problem">
                  {p}
                </p>
              ))
            : summary.note && <p className="bg-panel__note">{summary.note}</p>}
        </div>
      )}
    </>
  );
}
