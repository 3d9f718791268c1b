import type { ReactNode } from "react";
import type { ExportResult } from "../export/save";
import { useCopyButton, usePngButton } from "./actions";
import "./viewer.css";

export interface CardActions {
  /** Shown only where a layout can be customised and is. */
  onReset?: () => void;
  onOpen?: () => void;
  /** Runs the PNG export; null when there is nothing to export yet. */
  png?: () => Promise<ExportResult> | null;
  pngLabel?: string;
  copy: () => string;
  copyLabel?: string;
}

export function PngButton({ run, label, idle = "png" }: { run: () => Promise<ExportResult> | null; label: string; idle?: string }) {
  const [word, onPng] = usePngButton(run);
  return (
    <button type="button" className="hcx-btn" aria-label={label} title={label} onClick={onPng}>
      {word === "png" ? idle : word}
    </button>
  );
}

export function CopyButton({ text, label }: { text: () => string; label: string }) {
  const [word, onCopy] = useCopyButton(text);
  return (
    <button type="button" className="hcx-btn" aria-label={label} title={label} onClick={onCopy}>
      {word}
    </button>
  );
}

/** The inline card: header with title, summary and buttons; the drawing; a footer with legend and hints. */
export function CardFrame({
  className,
  title,
  summary,
  actions,
  extra,
  legend,
  hint,
  children,
}: {
  className: string;
  title: string;
  summary?: ReactNode;
  actions: CardActions;
  extra?: ReactNode;
  legend?: string[];
  hint?: string;
  children: ReactNode;
}) {
  return (
    <section className={`hcx-card ${className}`} aria-label={title}>
      <header className="hcx-card-head">
        <span className="hcx-card-title">{title}</span>
        <span className="hcx-card-summary">{summary}</span>
        <span className="hcx-card-buttons">
          {actions.onReset && (
            <button type="button" className="hcx-btn" aria-label="reset layout" title="reset layout" onClick={actions.onReset}>
              reset
            </button>
          )}
          {actions.onOpen && (
            <button type="button" className="hcx-btn" aria-label="Open diagram full screen" title="Open diagram full screen" onClick={actions.onOpen}>
              open
            </button>
          )}
          {actions.png && <PngButton run={actions.png} label={actions.pngLabel ?? "Download diagram as PNG"} />}
          <CopyButton text={actions.copy} label={actions.copyLabel ?? "Copy diagram source"} />
        </span>
      </header>
      {extra}
      {children}
      {(legend || hint) && (
        <footer className="hcx-card-foot">
          {legend?.map((item) => <span key={item}>{item}</span>)}
          {hint && <span className="hcx-card-hint">{hint}</span>}
        </footer>
      )}
    </section>
  );
}

export interface ZoomCommands {
  zoomBy(factor: number): void;
  fit(): void;
}

/** The full-window variant: caption, buttons, the drawing and a footer. */
export function FullFrame({
  className,
  caption,
  title,
  onReset,
  copy,
  png,
  zoom,
  extraButtons,
  bar,
  legend,
  hint,
  children,
}: {
  className: string;
  caption: string;
  title?: ReactNode;
  onReset?: () => void;
  copy?: () => string;
  png: () => Promise<ExportResult> | null;
  zoom: ZoomCommands;
  extraButtons?: ReactNode;
  bar?: ReactNode;
  legend?: string[];
  hint?: string;
  children: ReactNode;
}) {
  return (
    <div className={`hcx-full ${className}`}>
      <header className="hcx-full-head">
        <span className="hcx-full-caption">{caption}</span>
        <span className="hcx-card-summary">{title}</span>
        <span className="hcx-card-buttons">
          {extraButtons}
          {onReset && (
            <button type="button" className="hcx-btn" aria-label="reset layout" title="reset layout" onClick={onReset}>
              ⟲ reset
            </button>
          )}
          {copy && <CopyButton text={copy} label="Copy diagram source" />}
          <PngButton run={png} label="Download diagram as PNG" idle="⇩" />
          <button type="button" className="hcx-btn" aria-label="zoom out" title="zoom out" onClick={() => zoom.zoomBy(0.87)}>
            −
          </button>
          <button type="button" className="hcx-btn" aria-label="zoom in" title="zoom in" onClick={() => zoom.zoomBy(1.15)}>
            +
          </button>
          <button type="button" className="hcx-btn" aria-label="fit" title="fit" onClick={() => zoom.fit()}>
            ⤢
          </button>
        </span>
      </header>
      {bar}
      <div className="hcx-full-body">{children}</div>
      {(legend || hint) && (
        <footer className="hcx-card-foot">
          {legend?.map((item) => <span key={item}>{item}</span>)}
          {hint && <span className="hcx-card-hint">{hint}</span>}
        </footer>
      )}
    </div>
  );
}
