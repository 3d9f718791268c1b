import { useNavigate } from "react-router";
import { Icon } from "../shell/Icon";
import type { RunSummary } from "./records";
import { runCardLine, runCardSegments } from "./runCardRules";

/** One run of a list: opens its console. */
export function RunCard({ run }: { run: RunSummary }) {
  const navigate = useNavigate();
  const running = run.status === "running";
  return (
    <button type="button" className="run-card" onClick={() => navigate(`/runs/${encodeURIComponent(run.id)}`)}>
      <span className="run-card__top">
        <span className="run-card__tag">run</span>
        <span className={running ? "run-card__chip run-card__chip--running" : "run-card__chip"}>{running ? "▶ running" : run.status}</span>
      </span>
      <span className="run-card__title">{run.flow_title || run.id}</span>
      <span className="run-card__segments" aria-hidden="true">
        {runCardSegments(run).map((s, i) => (
          <span key={i} className={`run-card__seg run-card__seg--${s}`} />
        ))}
      </span>
      <span className="run-card__bottom">
        <span>{runCardLine(run)}</span>
        <span className="run-card__console">
          <Icon name="terminal" /> Console
        </span>
      </span>
    </button>
  );
}
