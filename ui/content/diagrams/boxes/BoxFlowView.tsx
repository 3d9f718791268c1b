import { Fragment, useCallback, useEffect, useState } from "react";
import { CopyButton } from "../viewer/frame";
import type { StageFlow } from "./flow";
import "../viewer/viewer.css";
import "./boxes.css";

const CARD_STEP_S = 0.44;
const LINK_DELAY_S = 0.28;

/** A recognised stage flow redrawn as cards in a column, with a draw-in. */
export default function BoxFlowView({ source, flow }: { source: string; flow: StageFlow }) {
  const [asText, setAsText] = useState(false);
  const [run, setRun] = useState(0);
  const [drawing, setDrawing] = useState(true);
  const [hovered, setHovered] = useState<number | null>(null);
  const n = flow.stages.length;

  useEffect(() => {
    const timer = setTimeout(() => setDrawing(false), (n * LINK_DELAY_S + 0.4) * 1000 + 600);
    return () => clearTimeout(timer);
  }, [run, n]);

  const copy = useCallback(() => source, [source]);
  const near = (k: number) => hovered === null || Math.abs(k - hovered) <= 1;

  return (
    <section className="hcx-card agrf-card" aria-label="flow">
      <header className="hcx-card-head">
        <span className="hcx-card-title">flow</span>
        <span className="hcx-card-summary">{flow.heading ?? `${n} stages`}</span>
        <span className="hcx-card-buttons">
          <button type="button" className="hcx-btn" aria-label="Replay the draw-in" title="Replay the draw-in" onClick={() => {
              setDrawing(true);
              setRun((r) => r + 1);
            }}>
            replay
          </button>
          <button type="button" className="hcx-btn" aria-pressed={asText} onClick={() => setAsText((v) => !v)}>
            {asText ? "as cards" : "as text"}
          </button>
          <CopyButton text={copy} label="Copy diagram source" />
        </span>
      </header>
      {asText ? (
        <pre className="hcx-source">{source}</pre>
      ) : (
        <div key={run} className={drawing ? "agrf-body agrf-body--drawing" : "agrf-body"}>
          {flow.stages.map((stage, k) => (
            <Fragment key={k}>
              {k > 0 && (
                <div
                  className={["agrf-link", hovered !== null && (hovered === k || hovered === k - 1) && "agrf-link--lit"].filter(Boolean).join(" ")}
                  style={{ animationDelay: `${(k - 1) * CARD_STEP_S + LINK_DELAY_S}s` }}
                >
                  <span className="agrf-link-line" />
                  {flow.captions[k - 1] && <span className="agrf-link-caption">{flow.captions[k - 1]}</span>}
                  <span className="agrf-link-arrow">▼</span>
                </div>
              )}
              <div
                className={[
                  "agrf-stage",
                  stage.terminal && "agrf-stage--terminal",
                  hovered === k && "agrf-stage--lit",
                  !near(k) && "agrf-stage--dim",
                ]
                  .filter(Boolean)
                  .join(" ")}
                style={{ animationDelay: `${k * CARD_STEP_S}s` }}
                onPointerEnter={() => setHovered(k)}
                onPointerLeave={() => setHovered((h) => (h === k ? null : h))}
              >
                <div className="agrf-stage-title">{stage.title}</div>
                {stage.sub && <div className="agrf-stage-sub">{stage.sub}</div>}
                {stage.subs && (
                  <div className="agrf-subs">
                    {stage.subs.map((s, i) => (
                      <div key={i} className="agrf-sub">
                        <div className="agrf-sub-title">{s.title}</div>
                        {s.sub && <div className="agrf-stage-sub">{s.sub}</div>}
                      </div>
                    ))}
                  </div>
                )}
                {stage.foot && <div className="agrf-stage-foot">{stage.foot}</div>}
              </div>
            </Fragment>
          ))}
        </div>
      )}
      <footer className="hcx-card-foot">
        <span>▼ caption — link type</span>
        <span>nested cards — parallel branches</span>
        <span className="hcx-card-hint">hover — path · replay — draw-in</span>
      </footer>
    </section>
  );
}
