import type { ReactNode } from "react";

/**
 * The rich-text view hands three kinds of fenced blocks to specialised renderers:
 * charts, mermaid diagrams and box-drawing diagrams. Renderers register here once at start-up;
 * until one does, every hand-off answers `null` ("not handled") and the fence stays code.
 */
export interface DiagramReady {
  /** True when a dedicated renderer (ERD, sequence, flowchart) drew it: it has its own header. */
  dedicated: boolean;
  /** Opens the full-window viewer; given once there is something to show in it. */
  open?: () => void;
}

export interface FenceHandoff {
  /** A chart card for a `chart` fence, or for a `mermaid` pie or xychart source the chart rules accept. */
  chart(lang: "chart" | "mermaid", source: string): ReactNode | null;
  /**
   * The diagram view for a `mermaid` source. It calls `onReady` once the drawing is on screen;
   * the fence keeps its loader until then and falls back to code when it never comes.
   */
  diagram(source: string, onReady: (ready: DiagramReady) => void): ReactNode | null;
  /** A drawing for a fence whose text is a box-drawing diagram the recognisers accept. */
  boxes(source: string): ReactNode | null;
}

const notHandled: FenceHandoff = {
  chart: () => null,
  diagram: () => null,
  boxes: () => null,
};

let current: FenceHandoff = notHandled;

export function registerFenceHandoff(handoff: Partial<FenceHandoff>): void {
  current = { ...current, ...handoff };
}

export function fenceHandoff(): FenceHandoff {
  return current;
}

/** Puts the "not handled" answers back; for tests. */
export function resetFenceHandoff(): void {
  current = notHandled;
}
