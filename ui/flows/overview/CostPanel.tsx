// The estimated cost of one run of the flow, by model, counted up as it appears.
import { useEffect, useState } from "react";
import type { CatalogEntry } from "../graph/catalog";
import type { FlowNode } from "../graph/flowDoc";
import { costSummary, countUp, segmentDelayMs } from "./costRules";
import { costText } from "../graph/rules";
import "./overview.css";

export function CostPanel({ nodes, catalog }: { nodes: readonly FlowNode[]; catalog: readonly CatalogEntry[] }) {
  const summary = costSummary(nodes, catalog);
  const total = summary?.total ?? 0;
  const [shownTotal, setShownTotal] = useState(0);
  useEffect(() => {
    let frame = 0;
    let began: number | null = null;
    const tick = (now: number) => {
      began ??= now;
      const elapsed = now - began;
      setShownTotal(countUp(total, elapsed));
      if (elapsed < 750) frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [total]);

  if (!summary) {
    return (
      <section className="cost-panel" aria-label="Estimated cost">
        <p className="cost-panel__est">
          <span>est</span> <strong>—</strong>
        </p>
        <p className="cost-panel__note">pick a model on the Execute step to estimate cost</p>
      </section>
    );
  }
  return (
    <section className="cost-panel" aria-label="Estimated cost">
      <ul className="cost-panel__lines">
        {summary.lines.map((l) => (
          <li key={l.id}>
            <span className="cost-panel__dot" style={{ background: l.c }} aria-hidden="true" />
            <span>{l.code}</span>
            <span>{l.cost === 0 ? "free" : costText(l.cost)}</span>
          </li>
        ))}
      </ul>
      <p className="cost-panel__est">
        <span>est</span> <strong aria-label={`$${total.toFixed(3)}`}>${shownTotal.toFixed(3)}</strong> <span>/ run</span>
      </p>
      <div className="cost-panel__bar" aria-hidden="true">
        {summary.lines.map((l, i) => (
          <span key={l.id} style={{ width: `${l.width}%`, background: l.c, animationDelay: `${segmentDelayMs(i)}ms` }} />
        ))}
      </div>
      <p className="cost-panel__note">{summary.drives}</p>
    </section>
  );
}
