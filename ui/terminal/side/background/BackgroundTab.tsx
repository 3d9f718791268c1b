// The side panel's background tab: the engine's subagents and background tasks as job cards, and
// the sessions this one dispatched.
import type { WorkSession } from "../../wire/records";
import type { Job } from "../backgroundJobs";
import { DispatchedCard } from "./DispatchedCard";
import { JobCard } from "./JobCard";
import { runningCount } from "./jobText";
import "./background.css";

interface Props {
  jobs: readonly Job[];
  /** The graph's children: sessions dispatched from this one. */
  dispatched: readonly WorkSession[];
  onOpen: (slug: string) => void;
}

export function BackgroundTab({ jobs, dispatched, onOpen }: Props) {
  if (jobs.length === 0 && dispatched.length === 0) return <p className="bg-empty">no background work yet</p>;
  return (
    <div className="bg-tab">
      <h3 className="bg-tab__head">Background · {runningCount(jobs, dispatched)} running</h3>
      {jobs.length > 0 && (
        <section aria-label="subagents">
          <h4 className="bg-tab__section">subagents · {jobs.length}</h4>
          {jobs.map((j) => (
            <JobCard key={`${j.taskId}:${j.startedSeq}`} job={j} />
          ))}
        </section>
      )}
      {dispatched.length > 0 && (
        <section aria-label="dispatched">
          <h4 className="bg-tab__section">dispatched · {dispatched.length}</h4>
          {dispatched.map((s, i) => (
            <DispatchedCard key={s.slug || i} session={s} onOpen={onOpen} />
          ))}
        </section>
      )}
    </div>
  );
}
