import { useCallback, useRef, useState } from "react";
import { exportDiagramPng } from "../export/png";
import { exportBaseName } from "../export/naming";
import { CopyButton, PngButton } from "../viewer/frame";
import type { ChartSpec } from "./spec";
import { BarsChart, ColumnsChart, DonutChart, LineChart, ScatterChart, SparksChart } from "./kinds";
import "../viewer/viewer.css";
import "./chart.css";

function ChartBody({ spec }: { spec: ChartSpec }) {
  switch (spec.type) {
    case "line":
      return <LineChart spec={spec} />;
    case "columns":
      return <ColumnsChart spec={spec} />;
    case "scatter":
      return <ScatterChart spec={spec} />;
    case "donut":
      return <DonutChart spec={spec} />;
    case "bars":
      return <BarsChart spec={spec} />;
    case "sparks":
      return <SparksChart spec={spec} />;
  }
}

/** A chart card: header with PNG export, text toggle and copy; the chart or its source. */
export default function ChartCard({ source, spec }: { source: string; spec: ChartSpec }) {
  const [asText, setAsText] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  const png = useCallback(
    () => (body.current ? exportDiagramPng(body.current, exportBaseName("chart", source)) : null),
    [source],
  );
  const copy = useCallback(() => source, [source]);
  return (
    <section className="hcx-card hcxch-card" aria-label="Chart">
      <header className="hcx-card-head">
        <span className="hcx-card-title">Chart</span>
        <span className="hcx-card-summary">
          {`· ${spec.type}`}
          {spec.title ? ` — ${spec.title}` : ""}
        </span>
        <span className="hcx-card-buttons">
          <PngButton run={png} label="Download chart as PNG" />
          <button type="button" className="hcx-btn" aria-pressed={asText} onClick={() => setAsText((v) => !v)}>
            {asText ? "as chart" : "as text"}
          </button>
          <CopyButton text={copy} label="Copy chart data" />
        </span>
      </header>
      {asText ? (
        <pre className="hcx-source">{source}</pre>
      ) : (
        <div ref={body} className={`hcxch-body hcxch-body--${spec.type}`}>
          <ChartBody spec={spec} />
        </div>
      )}
    </section>
  );
}
