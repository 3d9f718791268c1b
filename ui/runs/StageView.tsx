import { memo, useMemo, type RefObject } from "react";
import { agentRoster } from "./agentRoster";
import { ConsoleMessage } from "./ConsoleMessage";
import type { StepGroup } from "./grouping";
import type { TraceStep } from "./records";
import { stepState } from "./status";
import { Spinner, ToolCallView } from "./ToolViews";
import type { TranscriptItem } from "./transcript";
import { WindowedList } from "./WindowedList";
import { LazyMarkdownRich } from "../content";

interface Props {
  group: StepGroup;
  /** The group's streamed output (`stepOutputText`), worked out once by the owner. */
  output: string;
  step: TraceStep | undefined;
  /** The step each group's items belong to, for agent names on messages. */
  stepFor(stepId: string): TraceStep | undefined;
  runLive: boolean;
  isLiveIndex: boolean;
  lastItemKey: string | undefined;
  /** The pane that scrolls the stage. */
  scroller: RefObject<HTMLElement | null>;
}

const seconds = (ms: number) => `${(ms / 1000).toFixed(1)}s`;

interface ItemProps {
  item: TranscriptItem;
  live: boolean;
  /** The agent of the step an assistant message belongs to. */
  slug: string;
}

/** One row of a stage; an item the fold left untouched keeps its identity, so its row is not drawn again. */
const StageItem = memo(function StageItem({ item, live, slug }: ItemProps) {
  if (item.kind === "tool") return <ToolCallView item={item} live={live} />;
  if (item.kind === "user") return <ConsoleMessage user text={item.text} />;
  if (item.kind !== "assistant") return null;
  const own = agentRoster(slug);
  return (
    <ConsoleMessage
      name={slug ? own.name : "agent"}
      colour={slug ? own.colour : "#6f8fb0"}
      role={slug ? own.role : undefined}
      meta={item.done && item.latencyMs != null ? seconds(item.latencyMs) : undefined}
      text={item.text}
      done={item.done}
      live={live}
    />
  );
});

/** One stage as a terminal: header, the agent's messages and tool calls, and its output. */
export function StageView({ group, output, step, stepFor, runLive, isLiveIndex, lastItemKey, scroller }: Props) {
  const h = group.header;
  const finished = h?.status === "completed" || h?.status === "failed" || h?.status === "blocked" || stepState(step?.status) === "done";
  const state = h?.status === "failed" ? "failed" : h?.status === "blocked" ? "blocked" : finished ? "done" : "run";
  const statusText = { done: "done", failed: "failed", blocked: "paused — needs you", run: "running" }[state];
  const slug = step?.routed_to ?? "";
  const agentName = slug ? agentRoster(slug).name : "agent";
  const stageLive = runLive && isLiveIndex && !finished;
  const body = useMemo(() => group.items.filter((i) => i.kind === "tool" || i.kind === "user" || i.kind === "assistant"), [group.items]);
  const hasTools = useMemo(() => body.some((i) => i.kind === "tool"), [body]);
  const gathering = stageLive && hasTools && output === "";
  const itemLive = (i: TranscriptItem) => runLive && isLiveIndex && i.key === lastItemKey;
  const renderItem = (item: TranscriptItem) => <StageItem item={item} live={itemLive(item)} slug={item.kind === "assistant" ? (stepFor(item.stepId)?.routed_to ?? "") : ""} />;

  return (
    <article className={`stage stage--${state}`}>
      <header className="stage__head">
        stage <b>{step?.action_label || step?.action || h?.label || h?.action || group.stepId}</b>
        {slug && <span> · {agentName}</span>}
        <span className={`stage__status stage__status--${state}`}>{statusText}</span>
        {h?.latencyMs != null && <span className="stage__latency">{seconds(h.latencyMs)}</span>}
        {h?.reason && <span className="stage__reason"> — {h.reason}</span>}
      </header>
      <div className="stage__body">
        <WindowedList items={body} keyOf={(i) => i.key} render={renderItem} scroller={scroller} />
        {gathering && (
          <p className="stage__gathering">
            <Spinner /> running tools — gathering before writing output…
          </p>
        )}
        {output !== "" &&
          (finished ? (
            <section className="stage__output">
              <h3>{agentName} · output</h3>
              <LazyMarkdownRich text={output} className="compact" />
            </section>
          ) : (
            <div className="console-msg stage__writing">
              <div className="console-msg__head">
                <span className="console-msg__name">{agentName}</span> <span className="console-msg__meta">· writing output</span>
              </div>
              <LazyMarkdownRich text={output} className="compact" />
              {runLive && <span className="typing-cursor" aria-hidden="true" />}
            </div>
          ))}
        {body.length === 0 && output === "" && !gathering && (
          <p className="stage__empty">{stageLive ? "stage starting — awaiting first activity…" : "no activity recorded for this stage."}</p>
        )}
      </div>
    </article>
  );
}
