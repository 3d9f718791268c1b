// The side panel of the terminal screen with its four tabs' contents and legends: the agent tree,
// the workspace graph, the session's tracker under the close's progress, and background work.
import { useEffect, type ReactNode } from "react";
import type { SessionFeed } from "../screen/feedStore";
import { TrackerPanel, type TrackerLinks } from "../tracker/TrackerPanel";
import { useSessionGraph, useSessionTracker } from "../wire/queries";
import type { WorkSession } from "../wire/records";
import { AgentsTab, Swatches, WorkspaceTab } from "./GraphTabs";
import { BackgroundTab } from "./background/BackgroundTab";
import { backgroundLegend, runningCount } from "./background/jobText";
import { agentsLegend, branchRows, workspaceLegend, workspaceRows } from "./graphRows";
import { SESSION_LEGEND, SidePanel, type SideTab } from "./SidePanel";

/** How often silent jobs are judged while the panel is open. */
export const SWEEP_MS = 15_000;

interface Props {
  tab: SideTab;
  onTab: (tab: SideTab) => void;
  onClose: () => void;
  slug: string | null;
  feed: SessionFeed;
  sessions: readonly WorkSession[] | undefined;
  sessionsLoading: boolean;
  /** The close's progress, shown above the tracker while the shown session closes. */
  closeBlock: ReactNode;
  /** Hands a served tracker to the feed store, where streamed sections meet it. */
  onTracker: (answer: unknown) => void;
  onScenario: (scenario: unknown) => void;
  /** Judges the shown session's jobs at `now`. */
  onSweep: (now: number) => void;
  onOpenSession: (session: WorkSession) => void;
  /** What the session tab's tracker opens and where it jumps. */
  links: TrackerLinks;
  /** The shown session's feed key, under which its event times are kept. */
  feedKey: string;
}

export function SessionSidePanel(props: Props) {
  const { tab, slug, feed, sessions, onTracker, onSweep } = props;
  const graph = useSessionGraph(slug, true);
  const tracker = useSessionTracker(slug, tab === "session");

  useEffect(() => {
    if (tracker.data !== undefined) onTracker(tracker.data);
  }, [tracker.data, onTracker]);

  useEffect(() => {
    if (!slug) return;
    onSweep(Date.now());
    const timer = setInterval(() => onSweep(Date.now()), SWEEP_MS);
    return () => clearInterval(timer);
  }, [slug, onSweep]);

  const children = graph.data?.children ?? [];
  const running = runningCount(feed.jobs, children);

  let body: ReactNode;
  let legend: ReactNode;
  if (tab === "agents") {
    body = <AgentsTab slug={slug} graph={graph.data} reading={graph.isPending} onOpen={(child) => openChild(props, children, child)} />;
    legend = (
      <>
        <Swatches names={[["base", "base"], ["current", "current"], ["ahead", "ahead"]]} />
        <span>{agentsLegend(graph.data ? branchRows(graph.data).length : 0, children.length)}</span>
      </>
    );
  } else if (tab === "workspace") {
    body = <WorkspaceTab sessions={sessions} loading={props.sessionsLoading} shownSlug={slug} onOpen={props.onOpenSession} />;
    legend = (
      <>
        <Swatches names={[["live", "current"], ["active", "base"], ["dormant", "dormant"]]} />
        <span>{workspaceLegend(workspaceRows(sessions ?? []).length)}</span>
      </>
    );
  } else if (tab === "session") {
    body = (
      <>
        {props.closeBlock}
        <TrackerPanel
          slug={slug}
          feed={feed}
          reading={tracker.isPending}
          onNote={props.onScenario}
          {...props.links}
          timesKey={props.feedKey}
        />
      </>
    );
    legend = <span>{SESSION_LEGEND}</span>;
  } else {
    const words = backgroundLegend(feed.jobs, children);
    body = <BackgroundTab jobs={feed.jobs} dispatched={children} onOpen={(child) => openChild(props, children, child)} />;
    legend = (
      <>
        <span>{words.left}</span>
        <span>{words.right}</span>
      </>
    );
  }

  return (
    <SidePanel tab={tab} onTab={props.onTab} running={running} legend={legend} onClose={props.onClose}>
      {body}
    </SidePanel>
  );
}

/** A dispatched session opens from its graph record, else from the listed row. */
function openChild(props: Props, children: readonly WorkSession[], slug: string) {
  const record = children.find((c) => c.slug === slug) ?? props.sessions?.find((s) => s.slug === slug);
  if (record) props.onOpenSession(record);
}
