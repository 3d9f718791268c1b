// One background job: its header (toggling the console), meta line, progress bar, summary and,
// when open, the last lines of its console.
import { useId, useState } from "react";
import type { Job } from "../backgroundJobs";
import { consoleView, jobBar, jobMeta, STATUS_GLYPHS } from "./jobText";
import { useSecondClock } from "./useSecondClock";

function Bar({ label, pct }: { label: string; pct?: number }) {
  return (
    <div className={pct === undefined ? "bg-bar bg-bar--indeterminate" : "bg-bar"} role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct}>
      <div className="bg-bar__fill" style={pct === undefined ? undefined : { width: `${pct}%` }} />
    </div>
  );
}

export function JobCard({ job }: { job: Job }) {
  const [open, setOpen] = useState(false);
  const consoleId = useId();
  const running = job.status === "running";
  const now = useSecondClock(running || job.status === "stalled");
  const meta = jobMeta(job, now);
  const bar = jobBar(job);
  return (
    <article className="bg-job" data-status={job.status} aria-label={job.name}>
      <button type="button" className="bg-job__head" title={open ? "hide console" : "show console"} aria-expanded={open} aria-controls={open ? consoleId : undefined} onClick={() => setOpen((o) => !o)}>
        {job.status === "running" ? <span className="bg-spinner" role="img" aria-label="running" /> : <span className="bg-job__glyph" role="img" aria-label={job.status}>{STATUS_GLYPHS[job.status]}</span>}
        <span className="bg-job__name">{job.name}</span>
        <span className="bg-job__chevron" aria-hidden="true">
          {open ? "▾" : "▸"}
        </span>
      </button>
      <p className="bg-job__meta">
        <span className="bg-badge">{meta.badge}</span>
        {meta.pieces.length > 0 && <span> {meta.pieces.join(" · ")}</span>}
      </p>
      {bar.kind === "workflow" && (
        <div className="bg-job__progress">
          <span>{bar.label}</span>
          <Bar label={bar.label} pct={bar.pct} />
          <span>{bar.text}</span>
        </div>
      )}
      {bar.kind === "full" && <Bar label="finished" pct={100} />}
      {bar.kind === "indeterminate" && <Bar label={running ? "working" : "no signal"} />}
      {job.summary && <p className={running ? "bg-job__summary bg-shimmer" : "bg-job__summary"}>{job.summary}</p>}
      {open && (
        <div id={consoleId} className="bg-console" role="log" aria-label={`console of ${job.name}`}>
          {consoleView(job.console).map((line, i) => (
            <div key={i} className={`bg-console__line bg-console__line--${line.kind}`}>
              {line.kind === "command" ? (
                <>
                  <b>$</b>
                  {line.text}
                </>
              ) : (
                line.text
              )}
            </div>
          ))}
          <div className="bg-console__prompt">
            ❯ <span className="bg-console__cursor" aria-hidden="true" />
          </div>
        </div>
      )}
    </article>
  );
}
