import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { DiagramReady } from "../../fence-handoff";
import { chooseRenderer } from "./choose";
import { renderGeneral } from "./general";
import { GeneralStage } from "./GeneralStage";
import { followDiagramLink } from "./links";
import { DiagramLightbox } from "./DiagramLightbox";
import "./viewer.css";

const ErdView = lazy(() => import("../erd/ErdView"));
const SequenceView = lazy(() => import("../sequence/SequenceView"));
const FlowGraphView = lazy(() => import("../flowchart/FlowGraphView"));

export const RENDER_DELAY_MS = 250;

/**
 * Draws a "mermaid" source: a dedicated renderer for ERD, sequence and flowchart sources, else the
 * general renderer. Reports ready once something is drawn and gives its fence a way to open the viewer.
 */
export default function DiagramView({ source, onReady }: { source: string; onReady: (ready: DiagramReady) => void }) {
  const choice = useMemo(() => chooseRenderer(source), [source]);
  const [open, setOpen] = useState(false);
  const [svg, setSvg] = useState<{ source: string; svg: string } | null>(null);
  const current = useRef(source);
  useEffect(() => {
    current.current = source;
  }, [source]);
  const openViewer = useCallback(() => setOpen(true), []);
  const close = useCallback(() => setOpen(false), []);

  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      if (choice.kind !== "general") {
        onReady({ dedicated: true, open: openViewer });
        return;
      }
      renderGeneral(source).then(
        (drawn) => {
          if (!live || current.current !== source) return;
          setSvg({ source, svg: drawn });
          onReady({ dedicated: false, open: openViewer });
        },
        () => {
          // A source the renderer cannot draw is left to its fence, which falls back to code.
        },
      );
    }, RENDER_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [source, choice, onReady, openViewer]);

  if (choice.kind === "general") {
    const drawn = svg?.source === source ? svg.svg : null;
    return (
      <>
        {drawn !== null && <GeneralInline svg={drawn} />}
        {open && drawn !== null && (
          <DiagramLightbox onClose={close}>
            <GeneralStage svg={drawn} />
          </DiagramLightbox>
        )}
      </>
    );
  }
  const props = { source, onOpen: openViewer };
  const view = (variant: "inline" | "full") => (
    <Suspense fallback={null}>
      {choice.kind === "erd" && <ErdView key={source} {...props} model={choice.model} variant={variant} />}
      {choice.kind === "sequence" && <SequenceView key={source} {...props} model={choice.model} variant={variant} />}
      {choice.kind === "flowchart" && <FlowGraphView key={source} {...props} model={choice.model} variant={variant} />}
    </Suspense>
  );
  return (
    <>
      {view("inline")}
      {open && <DiagramLightbox onClose={close}>{view("full")}</DiagramLightbox>}
    </>
  );
}

function GeneralInline({ svg }: { svg: string }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // The renderer's own output, produced under its strict security level, links disarmed.
    if (ref.current) ref.current.innerHTML = svg;
  }, [svg]);
  return (
    <div
      ref={ref}
      className="hcx-general-inline"
      onClick={followDiagramLink}
      onKeyDown={(e) => {
        if (e.key === "Enter") followDiagramLink(e);
      }}
    />
  );
}

