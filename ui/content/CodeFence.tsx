import { useCallback, useEffect, useState, type ReactNode } from "react";
import { fenceHandoff, type DiagramReady } from "./fence-handoff";
import { DIAGRAM_GIVE_UP_MS, diagramCaption, fenceFold, hasBoxDrawing, isNoHighlight } from "./fence-rules";
import { useCopied } from "./use-copied";

interface FenceProps {
  /** The fence's language ("" when it names none and none was detected). */
  language: string;
  /** The code as written. */
  source: string;
  /** The drawn <code> element (highlighted where a grammar applies). */
  children: ReactNode;
}

/** A fenced block: a chart, a diagram, a box-drawing drawing, or code with its bar. */
export function CodeFence({ language, source, children }: FenceProps) {
  const handoff = fenceHandoff();
  if (language === "chart") {
    const chart = handoff.chart("chart", source);
    if (chart !== null) return <div className="md-special">{chart}</div>;
  }
  if (language === "mermaid") {
    const chart = handoff.chart("mermaid", source);
    if (chart !== null) return <div className="md-special">{chart}</div>;
    return <MermaidFence source={source}>{children}</MermaidFence>;
  }
  if (hasBoxDrawing(source)) {
    const boxes = handoff.boxes(source);
    if (boxes !== null) return <div className="md-special">{boxes}</div>;
    return (
      <CodeBlock language={language} source={source} textDiagram>
        {children}
      </CodeBlock>
    );
  }
  return (
    <CodeBlock language={language} source={source}>
      {children}
    </CodeBlock>
  );
}

function CopyButton({ text, label }: { text: string; label: string }) {
  const [copied, copy] = useCopied();
  return (
    <button type="button" className="md-bar-button" aria-label={label} title={label} onClick={() => copy(text)}>
      {copied ? "copied" : "copy"}
    </button>
  );
}

export function CodeBlock({ language, source, children, textDiagram = false }: FenceProps & { textDiagram?: boolean }) {
  const fold = fenceFold(source);
  const [expanded, setExpanded] = useState(false);
  const folded = fold.foldable && !expanded;
  const shownLanguage = language === "" || isNoHighlight(language) ? "plain text" : language;
  return (
    <div className={["md-fence", textDiagram && "md-fence--diagram", folded && "md-fence--folded"].filter(Boolean).join(" ")}>
      <div className="md-bar">
        <span className="md-bar-label">{shownLanguage}</span>
        <span className="md-bar-actions">
          {fold.foldable && (
            <button type="button" className="md-bar-button" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
              {expanded ? "collapse" : `expand · ${fold.size}`}
            </button>
          )}
          <CopyButton text={source} label="Copy code" />
        </span>
      </div>
      <pre className="md-code">{children}</pre>
    </div>
  );
}

/**
 * A mermaid fence: the diagram view draws it; meanwhile a loader shows. A diagram not ready
 * after DIAGRAM_GIVE_UP_MS gives way to its code, and still replaces the code when it comes.
 * The diagram stays mounted in the same place throughout so that it can finish drawing.
 */
function MermaidFence({ source, children }: { source: string; children: ReactNode }) {
  const [ready, setReady] = useState<{ source: string; info: DiagramReady } | null>(null);
  const [gaveUp, setGaveUp] = useState<string | null>(null);
  const isReady = ready !== null && ready.source === source;

  useEffect(() => {
    if (isReady) return;
    const timer = setTimeout(() => setGaveUp(source), DIAGRAM_GIVE_UP_MS);
    return () => clearTimeout(timer);
  }, [source, isReady]);

  const onReady = useCallback((info: DiagramReady) => setReady({ source, info }), [source]);
  const diagram = fenceHandoff().diagram(source, onReady);
  if (diagram === null) {
    return (
      <CodeBlock language="mermaid" source={source}>
        {children}
      </CodeBlock>
    );
  }

  let head: ReactNode;
  if (isReady) {
    const { dedicated, open } = ready.info;
    head = dedicated ? null : (
      <div className="md-bar">
        <span className="md-bar-label">diagram</span>
        <span className="md-bar-actions">
          {open && (
            <button type="button" className="md-bar-button" aria-label="Open diagram full screen" title="Open diagram full screen" onClick={open}>
              open
            </button>
          )}
          <CopyButton text={source} label="Copy code" />
        </span>
      </div>
    );
  } else if (gaveUp === source) {
    head = (
      <CodeBlock language="mermaid" source={source}>
        {children}
      </CodeBlock>
    );
  } else {
    head = (
      <div className="md-loader" role="status">
        <span className="md-dots" aria-hidden="true">
          <i />
          <i />
          <i />
        </span>
        {diagramCaption(source)}
      </div>
    );
  }
  return (
    <div className={isReady ? "md-mermaid md-mermaid--ready" : "md-mermaid"}>
      {head}
      <div className={isReady ? "md-diagram" : "md-diagram md-diagram--pending"} aria-hidden={!isReady}>
        {diagram}
      </div>
    </div>
  );
}

/** A typeset display formula with its TeX source and a copy button. */
export function FormulaBlock({ tex, children }: { tex: string; children: ReactNode }) {
  return (
    <div className="md-formula">
      <div className="md-formula-math">{children}</div>
      <div className="md-formula-source">
        <span className="md-tag">latex</span>
        <code>{tex}</code>
        <CopyButton text={tex} label="Copy LaTeX source" />
      </div>
    </div>
  );
}
