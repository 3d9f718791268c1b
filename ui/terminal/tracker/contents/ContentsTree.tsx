// "Contents": the session's chapters, phases and turns as a tree that jumps the feed and follows it.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { RequestLine } from "../requestList";
import type { PlanStep } from "../trackerRules";
import type { Tracker } from "../trackerState";
import { activeNode, buildContents, openNodes, visibleNodes, type ContentsNode, type NodeState } from "./contentsTree";
import { followFeed, type TurnTop } from "./followFeed";
import "./contents.css";

interface Props {
  tracker: Tracker | null;
  steps: readonly PlanStep[];
  rows: readonly Extract<RequestLine, { kind: "row" }>[];
  markers: readonly Extract<RequestLine, { kind: "phase" }>[];
  onJumpItem: (id: string) => void;
  onJumpSeq: (seq: number) => void;
  /** The shown feed's scrolling element. */
  feedPane: () => HTMLElement | null;
}

const STATE_LOOK: Record<NodeState, [string, string]> = {
  done: ["✔", "done"],
  run: ["›", "running"],
  err: ["!", "needs attention"],
  pending: ["–", "pending"],
};

const label = (n: ContentsNode) => (n.state ? `${n.title} · ${STATE_LOOK[n.state][1]}` : n.title);

/** The clock the following rule measures its quiet times with. */
const clock = () => Date.now();

const without = (set: ReadonlySet<string>, id: string) => new Set([...set].filter((x) => x !== id));

export function ContentsTree({ tracker, steps, rows, markers, onJumpItem, onJumpSeq, feedPane }: Props) {
  const [chosen, setChosen] = useState<string | null>(null);
  const [opened, setOpened] = useState<ReadonlySet<string>>(new Set());
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  const [focused, setFocused] = useState<string | null>(null);
  const [moved, setMoved] = useState(0);
  const root = useRef<HTMLElement>(null);
  const lastInput = useRef<number | null>(null);
  const lastChoice = useRef<number | null>(null);
  const pointerOnPanel = useRef(false);

  const nodes = buildContents(tracker?.context, steps, rows, markers);
  const active = activeNode(nodes, chosen);
  const open = openNodes(nodes, { opened, closed, active });
  const shown = visibleNodes(nodes, open);
  const tabStop = shown.find((p) => p.node.id === focused)?.node.id ?? shown.find((p) => p.node.id === active)?.node.id ?? shown[0]?.node.id;

  // What the feed's listeners read: the latest tree and which feed items are turns.
  const latest = useRef({ nodes, rows });
  useEffect(() => {
    latest.current = { nodes, rows };
  });

  // The feed pane comes and goes with the shown session: follow whichever is there.
  const pane = useRef<{ el: HTMLElement; off: () => void } | null>(null);
  useEffect(() => {
    const el = feedPane();
    if (pane.current?.el === el) return;
    pane.current?.off();
    pane.current = null;
    if (!el) return;
    const input = () => (lastInput.current = clock());
    const scroll = () => {
      const { nodes, rows } = latest.current;
      const turnSeq = new Map(rows.flatMap((r) => (r.jump !== null ? [[r.jump, r.seq] as const] : [])));
      const paneTop = el.getBoundingClientRect().top;
      const turns: TurnTop[] = [];
      for (const item of el.querySelectorAll<HTMLElement>("div.feed-item[data-feed-item]")) {
        const id = item.dataset.feedItem!;
        if (turnSeq.has(id)) turns.push({ item: id, seq: turnSeq.get(id) ?? null, top: item.getBoundingClientRect().top - paneTop });
      }
      const next = followFeed(nodes, { turns, height: el.clientHeight, now: clock(), lastInput: lastInput.current, lastChoice: lastChoice.current, pointerOnPanel: pointerOnPanel.current });
      if (next.kind === "follow") setChosen(next.node);
      else if (next.kind === "drop") setChosen(null);
    };
    const events = ["wheel", "touchstart", "mousedown"] as const;
    for (const e of events) el.addEventListener(e, input, { passive: true });
    el.addEventListener("scroll", scroll, { passive: true });
    pane.current = {
      el,
      off: () => {
        for (const e of events) el.removeEventListener(e, input);
        el.removeEventListener("scroll", scroll);
      },
    };
  });
  useEffect(
    () => () => {
      pane.current?.off();
      pane.current = null;
    },
    [],
  );

  // The pointer resting on the side panel holds the contents still.
  useEffect(() => {
    const panel = root.current?.closest(".side-panel");
    if (!panel) return;
    const enter = () => (pointerOnPanel.current = true);
    const leave = () => (pointerOnPanel.current = false);
    panel.addEventListener("pointerenter", enter);
    panel.addEventListener("pointerleave", leave);
    return () => {
      panel.removeEventListener("pointerenter", enter);
      panel.removeEventListener("pointerleave", leave);
      pointerOnPanel.current = false;
    };
  }, []);

  // Keyboard moves carry the focus along.
  useEffect(() => {
    if (moved === 0 || !focused) return;
    for (const el of root.current?.querySelectorAll<HTMLElement>("[data-node]") ?? []) if (el.dataset.node === focused) el.focus();
  }, [moved, focused]);

  if (nodes.length === 0) return null;

  const setOpen = (id: string, to: boolean) => {
    setOpened((s) => (to ? new Set(s).add(id) : without(s, id)));
    setClosed((s) => (to ? without(s, id) : new Set(s).add(id)));
  };
  const choose = (n: ContentsNode) => {
    setChosen(n.id);
    setFocused(n.id);
    lastChoice.current = clock();
    if (n.kind === "turn" && n.jump !== null) onJumpItem(n.jump);
    else if (n.seq !== null) onJumpSeq(n.seq);
  };
  const focusOn = (id: string | undefined) => {
    if (id === undefined) return;
    setFocused(id);
    setMoved((m) => m + 1);
  };

  const onKey = (e: KeyboardEvent) => {
    const from = (e.target as HTMLElement).closest<HTMLElement>("[data-node]")?.dataset.node ?? tabStop;
    const at = shown.findIndex((p) => p.node.id === from);
    const here = shown[at];
    if (!here) return;
    const { node, parent } = here;
    const isOpen = open.has(node.id);
    switch (e.key) {
      case "ArrowDown":
        focusOn(shown[at + 1]?.node.id);
        break;
      case "ArrowUp":
        focusOn(shown[at - 1]?.node.id);
        break;
      case "Home":
        focusOn(shown[0]?.node.id);
        break;
      case "End":
        focusOn(shown[shown.length - 1]?.node.id);
        break;
      case "ArrowRight":
        if (node.children.length === 0) break;
        if (isOpen) focusOn(node.children[0]!.id);
        else setOpen(node.id, true);
        break;
      case "ArrowLeft":
        if (node.children.length > 0 && isOpen) setOpen(node.id, false);
        else focusOn(parent ?? undefined);
        break;
      case "Enter":
        choose(node);
        break;
      default:
        return;
    }
    e.preventDefault();
  };

  const item = (n: ContentsNode, depth: number) => {
    const hasChildren = n.children.length > 0;
    const isOpen = open.has(n.id);
    return (
      <li
        key={n.id}
        role="treeitem"
        aria-label={label(n)}
        aria-level={depth + 1}
        aria-expanded={hasChildren ? isOpen : undefined}
        aria-selected={n.id === active}
        tabIndex={n.id === tabStop ? 0 : -1}
        data-node={n.id}
        data-kind={n.kind}
        onFocus={(e) => e.target === e.currentTarget && setFocused(n.id)}
      >
        <div className="toc__row" data-active={n.id === active || undefined} data-state={n.state ?? undefined}>
          {hasChildren ? (
            <span
              className="toc__twisty"
              aria-hidden="true"
              onClick={(e) => {
                e.stopPropagation();
                setOpen(n.id, !isOpen);
              }}
            >
              {isOpen ? "▾" : "▸"}
            </span>
          ) : (
            <span className="toc__twisty" aria-hidden="true" />
          )}
          {n.state && (
            <span className="toc__glyph" aria-hidden="true">
              {STATE_LOOK[n.state][0]}
            </span>
          )}
          <span className="toc__title" title={n.title} onClick={() => choose(n)}>
            {n.title}
          </span>
        </div>
        {hasChildren && isOpen && <ul role="group">{n.children.map((c) => item(c, depth + 1))}</ul>}
      </li>
    );
  };

  return (
    <section ref={root} className="toc" aria-label="Contents">
      <h4>Contents</h4>
      <ul role="tree" aria-label="Contents" className="toc__tree" onKeyDown={onKey}>
        {nodes.map((n) => item(n, 0))}
      </ul>
    </section>
  );
}
