// How each feed item reads: turns, prose, tool calls with their output and nested work,
// errors, notes, checklists and proposed routes.
import { memo, useEffect, useState } from "react";
import { LazyMarkdownRich, foldLabel, foldPreview } from "../../content";
import { AnsiText } from "../../runs/AnsiText";
import { toolArg } from "../../runs/toolArg";
import type { ChecklistItem, ErrorItem, FeedItem, RouteDecision, RouteItem, ToolItem, UserItem } from "./feedItems";
import "./feed.css";
import { DIFF_SHOWN, diffRows, errorTime, fileCountText, fixTurn, isImagePath, moreRowsText, planRows, routeHeader, todoRows, userPieces, type PlanRow } from "./feedText";

export interface FeedActions {
  /** Sends a user turn on the agent channel. */
  sendTurn: (text: string) => void;
  /** Opens the side panel's background tab. */
  openBackground: () => void;
  /** Sends a route decision; false when it could not be sent (the channel is down). */
  decideRoute: (routeId: string, decision: RouteDecision) => boolean;
  /** The remembered size of an upload, if known. */
  uploadSize: (path: string) => number | undefined;
}

interface ViewProps {
  item: FeedItem;
  /** The feed is live (not history being restored): running marks and buttons apply. */
  live: boolean;
  depth: number;
  actions: FeedActions;
  reducedMotion: boolean;
}

const READ_FRAMES = "⠋⠙⠹⠸⠼⠴⠦⠧";
const REVEAL_MS = 220;
const READ_FRAME_MS = 110;
/** Attached-file blocks already revealed once in this run of the application. */
const revealedBlocks = new Set<string>();

/** Each item carries its id, so a search hit or a request row can bring it into view. */
export const FeedItemView = memo(function FeedItemView(props: ViewProps) {
  return (
    <div className="feed-item" data-feed-item={props.item.id}>
      <ItemBody {...props} />
    </div>
  );
});

function ItemBody(props: ViewProps) {
  const { item } = props;
  switch (item.kind) {
    case "user":
      return <UserRow {...props} item={item} />;
    case "assistant":
      return (
        <div className="feed-assistant">
          <LazyMarkdownRich text={item.text} className="compact" />
          {!item.done && props.live && <span className="feed-cursor" aria-hidden="true" />}
        </div>
      );
    case "tool":
      return <ToolView {...props} item={item} />;
    case "error":
      return <ErrorView item={item} actions={props.actions} />;
    case "note":
      return <p className="feed-note">◆ {item.text}</p>;
    case "checklist":
      return <Checklist item={item} />;
    case "route":
      return <RouteCard item={item} live={props.live} actions={props.actions} />;
  }
}

function UserRow({ item, live, actions, reducedMotion }: ViewProps & { item: UserItem }) {
  const { pieces, attached } = userPieces(item.text);
  return (
    <div className="feed-user">
      <p className="feed-user__text">
        <span className="feed-user__prompt" aria-hidden="true">
          ❯
        </span>{" "}
        {pieces.map((p, i) =>
          p.kind === "text" ? (
            <span key={i}>{p.text}</span>
          ) : (
            <span key={i} className="path-chip">
              {p.path.slice("uploads/".length)}
            </span>
          ),
        )}
      </p>
      {attached.length > 0 && <AttachedFiles id={item.id} paths={attached} instant={!live || reducedMotion} actions={actions} />}
    </div>
  );
}

function AttachedFiles({ id, paths, instant, actions }: { id: string; paths: string[]; instant: boolean; actions: FeedActions }) {
  const [shown, setShown] = useState(() => (instant || revealedBlocks.has(id) ? paths.length : 0));
  const [frame, setFrame] = useState(0);
  const [open, setOpen] = useState(true);
  const reading = shown < paths.length;
  useEffect(() => {
    if (!reading) {
      revealedBlocks.add(id);
      return;
    }
    const reveal = setInterval(() => setShown((n) => Math.min(paths.length, n + 1)), REVEAL_MS);
    const spin = setInterval(() => setFrame((f) => (f + 1) % READ_FRAMES.length), READ_FRAME_MS);
    return () => {
      clearInterval(reveal);
      clearInterval(spin);
    };
  }, [reading, id, paths.length]);
  return (
    <div className="feed-files">
      {reading ? (
        <p className="feed-files__head" role="status">
          {READ_FRAMES[frame]} reading {fileCountText(paths.length)}…
        </p>
      ) : (
        <button type="button" className="feed-files__head" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? "▾" : "▸"} {fileCountText(paths.length)} in context
        </button>
      )}
      {(reading || open) && (
        <ul className="feed-files__rows">
          {paths.slice(0, shown).map((path) => {
            const size = actions.uploadSize(path);
            const image = isImagePath(path);
            return (
              <li key={path}>
                ✓ <span aria-hidden="true">{image ? "🖼" : "📄"}</span> {path.slice("uploads/".length)}{" "}
                <span className="feed-files__meta">
                  {size !== undefined ? `${sizeLabel(size)} · ` : ""}
                  {image ? "scanned" : "parsed"}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

const sizeLabel = (bytes: number) => (bytes >= 1048576 ? `${(bytes / 1048576).toFixed(1)} MB` : bytes >= 1024 ? `${(bytes / 1024).toFixed(1)} KB` : `${bytes} B`);

/** Output folded to its preview, with a toggle for the rest. */
function Folded({ text, shell, numbered }: { text: string; shell: boolean; numbered?: boolean }) {
  const [open, setOpen] = useState(false);
  if (text === "") return null;
  const lines = text.split("\n");
  const fold = foldPreview(lines);
  const label = foldLabel(fold);
  const shown = open || label === "" ? lines : fold.shown;
  return (
    <div className="feed-output">
      <pre className="feed-output__text">
        {numbered ? shown.map((l, i) => `${String(i + 1).padStart(4)}  ${l}`).join("\n") : <AnsiText text={shown.join("\n")} />}
      </pre>
      {label !== "" && (
        <button type="button" className="feed-output__toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? "▴ collapse" : shell ? `⋯ ${label} · click to expand` : `… ${label} (click to expand)`}
        </button>
      )}
    </div>
  );
}

function ErrorResult({ tool, actions }: { tool: ToolItem; actions: FeedActions }) {
  const [first, ...rest] = tool.result.split("\n");
  return (
    <div className="feed-output feed-output--error">
      <p className="feed-output__error">
        Error: {first}{" "}
        <button type="button" onClick={() => actions.sendTurn(fixTurn(tool.result))}>
          · let halcyr fix it ▸
        </button>
      </p>
      {rest.length > 0 && <Folded text={rest.join("\n")} shell={false} />}
    </div>
  );
}

function Children({ tool, live, depth, actions, reducedMotion }: { tool: ToolItem; live: boolean; depth: number; actions: FeedActions; reducedMotion: boolean }) {
  if (tool.children.length === 0) return null;
  return (
    <div className={depth < 4 ? "feed-children feed-children--indent" : "feed-children"}>
      {tool.children.map((c) => (
        <FeedItemView key={c.id} item={c} live={live} depth={depth + 1} actions={actions} reducedMotion={reducedMotion} />
      ))}
    </div>
  );
}

const running = (tool: ToolItem, live: boolean) => !tool.done && live && <span className="feed-running">running</span>;
const originTag = (tool: ToolItem) => tool.origin && <span className="feed-origin">{tool.origin}</span>;

function ToolView({ item: tool, live, depth, actions, reducedMotion }: ViewProps & { item: ToolItem }) {
  const [work, setWork] = useState(false);
  const summary = toolArg(tool.input);
  const str = (v: unknown) => (typeof v === "string" ? v : undefined);

  if (tool.name === "Task" || tool.name === "Agent") {
    const who = `@${str(tool.input.subagent_type) || tool.name.toLowerCase()}`;
    const hasWork = tool.children.length > 0 || tool.result !== "";
    return (
      <div className="feed-tool feed-tool--agent">
        <p>
          ↗ agent launched{" "}
          <button type="button" className="feed-link" onClick={actions.openBackground}>
            · ⌘B to watch progress
          </button>{" "}
          {!tool.done ? <span className="feed-running">running</span> : tool.error ? "✕ failed" : "✓ done"}
        </p>
        <p className="feed-tool__sub">
          └ {who} — {str(tool.input.description) || summary}
        </p>
        {hasWork && (
          <button type="button" className="feed-link" aria-expanded={work} onClick={() => setWork((w) => !w)}>
            {work ? "▴ hide its work" : "▸ show its work"}
          </button>
        )}
        {work && (
          <>
            <Children tool={tool} live={live} depth={depth} actions={actions} reducedMotion={reducedMotion} />
            {tool.error ? <ErrorResult tool={tool} actions={actions} /> : <Folded text={tool.result} shell={false} />}
          </>
        )}
      </div>
    );
  }

  if (tool.name === "Bash") {
    return (
      <div className="feed-tool">
        <p className="feed-tool__head">
          <span className="feed-tool__dollar">$</span> {str(tool.input.command) ?? summary} {originTag(tool)} {running(tool, live)}
        </p>
        {tool.error ? <ErrorResult tool={tool} actions={actions} /> : <Folded text={tool.result} shell />}
        <Children tool={tool} live={live} depth={depth} actions={actions} reducedMotion={reducedMotion} />
      </div>
    );
  }

  const todos = tool.name === "TodoWrite" ? todoRows(tool.input) : [];
  if (todos.length > 0) return <PlanBlock title="plan" rows={todos} />;

  if (tool.name === "ExitPlanMode") {
    const plan = str(tool.input.plan) ?? "";
    const rows = planRows(plan);
    if (rows.length > 0) return <PlanBlock title="proposed plan" rows={rows} />;
    if (plan.trim() !== "") {
      return (
        <div className="feed-plan">
          <p className="feed-plan__title">proposed plan</p>
          <LazyMarkdownRich text={plan} className="compact" />
        </div>
      );
    }
  }

  const diff = diffRows(tool.name, tool.input);
  if (diff) return <DiffBlock tool={tool} rows={diff} live={live} actions={actions} />;

  return (
    <div className="feed-tool">
      <p className="feed-tool__head">
        <span className="feed-tool__name">{tool.name}</span>
        {summary && <span className="feed-tool__arg">({summary})</span>} {originTag(tool)} {running(tool, live)}
      </p>
      {tool.error ? <ErrorResult tool={tool} actions={actions} /> : <Folded text={tool.result} shell={false} numbered={tool.name === "Read" || tool.name === "NotebookRead"} />}
      <Children tool={tool} live={live} depth={depth} actions={actions} reducedMotion={reducedMotion} />
    </div>
  );
}

const PLAN_MARKS: Record<PlanRow["state"], string> = { done: "✓", now: "›", pend: "·" };

function PlanBlock({ title, rows }: { title: string; rows: PlanRow[] }) {
  return (
    <div className="feed-plan">
      <p className="feed-plan__title">{title}</p>
      <ul>
        {rows.map((r, i) => (
          <li key={i} className={`feed-plan__row feed-plan__row--${r.state}`}>
            {PLAN_MARKS[r.state]} {r.label}
          </li>
        ))}
      </ul>
    </div>
  );
}

function DiffBlock({ tool, rows, live, actions }: { tool: ToolItem; rows: ReturnType<typeof diffRows> & object; live: boolean; actions: FeedActions }) {
  const [open, setOpen] = useState(false);
  const added = rows.filter((r) => r.sign === "+").length;
  const removed = rows.length - added;
  const shown = open ? rows : rows.slice(0, DIFF_SHOWN);
  const hidden = rows.length - DIFF_SHOWN;
  return (
    <div className="feed-diff">
      <p className="feed-tool__head">
        {toolArg(tool.input) || tool.name} <span className="feed-diff__added">+{added}</span> <span className="feed-diff__removed">−{removed}</span> {running(tool, live)}
      </p>
      <pre className="feed-diff__rows">
        {shown.map((r, i) => (
          <span key={i} className={r.sign === "+" ? "feed-diff__row--add" : "feed-diff__row--del"}>
            {r.sign} {r.text}
            {"\n"}
          </span>
        ))}
      </pre>
      {hidden > 0 && (
        <button type="button" className="feed-output__toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? "▴ collapse" : moreRowsText(hidden)}
        </button>
      )}
      {tool.error && <ErrorResult tool={tool} actions={actions} />}
    </div>
  );
}

function ErrorView({ item, actions }: { item: ErrorItem; actions: FeedActions }) {
  if (item.source === "stderr") return <p className="feed-error-line">{item.text}</p>;
  return (
    <div className="feed-error" role="group" aria-label={`Error from ${item.source}`}>
      <p className="feed-error__head">
        <span className="feed-error__tag">ERROR</span> {item.source} {item.at && <time>{errorTime(item.at)}</time>}
      </p>
      <pre className="feed-error__text">
        <AnsiText text={item.text} />
      </pre>
      {item.hint && (
        <p className="feed-error__hint">
          <b>hint</b> — {item.hint}
        </p>
      )}
      <button type="button" onClick={() => actions.sendTurn(fixTurn(item.text))}>
        ▸ let halcyr fix it
      </button>
    </div>
  );
}

function Checklist({ item }: { item: ChecklistItem }) {
  return (
    <div className="feed-plan feed-checklist">
      {item.title && <p className="feed-plan__title">{item.title}</p>}
      <ul>
        {item.items.map((r) => (
          <li key={r.id} className={`feed-plan__row feed-plan__row--${r.state}`}>
            {PLAN_MARKS[r.state]} {r.label}
            {r.note ? ` — ${r.note}` : ""}
          </li>
        ))}
      </ul>
    </div>
  );
}

/** A choice made here and sent, waiting for the service to record it. */
const pending = new Map<string, RouteDecision>();

function RouteCard({ item, live, actions }: { item: RouteItem; live: boolean; actions: FeedActions }) {
  const [chosen, setChosen] = useState<RouteDecision | null>(() => pending.get(item.routeId) ?? null);
  const [unsent, setUnsent] = useState(false);
  const header = routeHeader(item);
  const decision = item.decision ?? chosen;
  const decide = (d: RouteDecision) => {
    if (!actions.decideRoute(item.routeId, d)) {
      setUnsent(true);
      return;
    }
    pending.set(item.routeId, d);
    setUnsent(false);
    setChosen(d);
  };
  const stepMark = (id: string) => item.stepStatus[id] ?? (item.status === "running" ? "pending" : "");
  return (
    <div className={`feed-route feed-route--${item.status}`} role="group" aria-label={header.title}>
      <p className="feed-route__head">
        <span aria-hidden="true">{header.glyph}</span> <b>{header.title}</b> <span className="feed-route__meta">{header.meta}</span>
      </p>
      {item.task && <p className="feed-route__task">{item.task}</p>}
      <p className="feed-route__steps">
        {item.steps.map((s, i) => (
          <span key={s.id} className={`feed-route__step feed-route__step--${stepMark(s.id) || "none"}`}>
            {i > 0 && " → "}
            {s.label}
            {s.agent && ` @${s.agent}`}
            {s.model && ` ${s.model}`}
          </span>
        ))}
      </p>
      {item.status === "running" && <p className="feed-route__line">running in background — watch it in the ⌘G tree.</p>}
      {item.status === "done" && <p className="feed-route__line">all steps green.</p>}
      {decision === "run_background" && <p className="feed-route__line">✓ approved — dispatching…</p>}
      {decision === "open_in_flow" && <p className="feed-route__line">{item.decision ? "opened in Flow — edit steps & models there, then run." : "opening in Flow…"}</p>}
      {decision === "discard" && <p className="feed-route__line">{item.decision ? "route discarded." : "discarding…"}</p>}
      {item.status === "proposed" && !decision && (
        <div className="feed-route__buttons">
          <button type="button" disabled={!live} onClick={() => decide("open_in_flow")}>
            ↗ open in flow
          </button>
          <button type="button" disabled={!live} onClick={() => decide("discard")}>
            discard
          </button>
          <button type="button" disabled title="background route execution is not available yet">
            → run in background
          </button>
        </div>
      )}
      {unsent && (
        <p className="feed-route__line" role="alert">
          reconnecting — the choice was not sent; try again in a moment.
        </p>
      )}
    </div>
  );
}
