// The terminal screen: one tab per attached work session, each with its engine feed and its raw
// shell, one composer below, and the status line.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useAgents } from "../../agents/queries";
import { checkAttachments, encodeAttachment } from "../../chat/attachments";
import { SERVICE_BASE_URL } from "../../core/config";
import { getSession } from "../../core/session";
import { useStore } from "../../core/store";
import { useLatest } from "../../chat/useLatest";
import { useSession } from "../../core/useSession";
import { useModels } from "../../flows/models/queries";
import { useWorkspaces } from "../../org/workspaces";
import { show as toast } from "../../shell/toast";
import { FeedView } from "../feed/FeedView";
import type { FeedActions } from "../feed/FeedItemView";
import type { EarlierHistory } from "../feed/FeedView";
import { currentTailSettings } from "../history/attachPlan";
import { loadEarlier } from "../history/backfill";
import { saveToDevice } from "../history/cacheSync";
import { eventTimes } from "../history/eventTimes";
import { sessionEventPage } from "../wire/eventsPager";
import { browserSocket, type SocketFactory } from "../wire/channel";
import { cancelClose, closeSession, dispatchTask, reopenSession, setDepth, setModel, uploadFiles } from "../wire/endpoints";
import { mergeRow, useBranchCount, useSessionDetail, useSessionGraph, useWorkSessions, workSessionKeys } from "../wire/queries";
import { closeInProgress, closeStopped, isBackground, type WorkSession } from "../wire/records";
import { composeTurn, isUploading, unseenFiles, uploadFailureText, type Attachment } from "./attachments";
import { Composer } from "./Composer";
import { feedKey, sessionFeeds, useBusySlugs, useSessionFeed } from "./feedStore";
import { buildModelVendors, depthOf, matchModel, modelChoices, shownModel, type Depth } from "./models";
import { RawTerminal } from "./RawTerminal";
import { ModelSwitch } from "./ModelSwitch";
import { isKnownCommand, readCommand } from "./slash";
import { StatusLine } from "./StatusLine";
import { TabChannels, type TabLink } from "./tabChannels";
import { TabStrip } from "./TabStrip";
import { CloseProgressBlock } from "../sessions/CloseProgressBlock";
import { showsClose } from "../sessions/closeProgress";
import { failureText } from "../../core/failureText";
import { useSessionControls } from "../sessions/useSessionControls";
import { WorktreeFilesDialog } from "../files/WorktreeFilesDialog";
import { SessionSearchDialog } from "../search/SessionSearchDialog";
import type { Hit } from "../search/searchRules";
import { turnForSeq } from "../tracker/requestList";
import { SessionSidePanel } from "../side/SessionSidePanel";
import type { SideTab } from "../side/SidePanel";
import { sessionTabs, useSessionTabs } from "./tabsStore";
import "./terminal.css";

/** How channel sockets are made; tests put a fake here. */
export const SocketFactoryContext = createContext<SocketFactory>(browserSocket);

const NOTE_MS = 4000;
const DEVICE_SAVE_MS = 60_000;
const DRAG_HIDE_MS = 160;
const NO_LINK: TabLink = { agentState: null, attachState: null, attached: 0, exitCode: null };

/** Cmd or Ctrl with these keys toggles the side panel on a tab. */
const PANEL_KEYS: Record<string, SideTab | undefined> = { g: "agents", i: "session", b: "background" };

const inTextField = (target: EventTarget | null): boolean => {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable || !!el.closest?.(".xterm"));
};

/** Uploaded sizes by path, for the attached-files blocks of the feed. */
const uploadSizes = new Map<string, number>();
let chipIds = 0;

interface TabFeedProps {
  hub: TabChannels;
  workspace: string;
  slug: string;
  hidden: boolean;
  pinSignal: number;
  showNote: (words: string) => void;
  openBackground: () => void;
}

function TabFeed({ hub, workspace, slug, hidden, pinSignal, showNote, openBackground }: TabFeedProps) {
  const key = feedKey(workspace, slug);
  const feed = useSessionFeed(sessionFeeds, key);
  // Kept while the channels stay, so the feed's items are not redrawn on every screen render.
  const actions = useMemo<FeedActions>(
    () => ({
      sendTurn: (turn) => {
        if (hub.agent(slug)?.sendTurn(turn)) sessionFeeds.sent(key);
        else toast("Halcyr is reconnecting — try again in a moment.");
      },
      openBackground,
      decideRoute: (routeId, decision) => {
        const sent = !!hub.agent(slug)?.decideRoute(routeId, decision);
        if (!sent) showNote("Halcyr is reconnecting — try again in a moment.");
        return sent;
      },
      uploadSize: (path) => uploadSizes.get(path),
    }),
    [hub, key, slug, showNote, openBackground],
  );
  const [loadingEarlier, setLoadingEarlier] = useState(false);
  const earlier: EarlierHistory | null =
    feed.windowStart > 0
      ? {
          atCap: feed.atRingCap,
          ready: feed.live && !loadingEarlier && sessionFeeds.canBackfill(key),
          loading: loadingEarlier,
          load: () => {
            setLoadingEarlier(true);
            loadEarlier(sessionFeeds, key, sessionEventPage(slug), currentTailSettings().window)
              .catch((error: unknown) => showNote(failureText(error, "Could not load earlier history")))
              .finally(() => setLoadingEarlier(false));
          },
        }
      : null;
  return (
    <div className="term-feed" hidden={hidden}>
      <FeedView items={feed.items} status={feed.status} live={feed.live} earlier={earlier} actions={actions} pinSignal={pinSignal} restore={feed.restore} />
    </div>
  );
}

export default function TerminalScreen() {
  const { activeWorkspaceId } = useSession();
  const workspace = activeWorkspaceId ?? "";
  useLayoutEffect(() => sessionTabs.selectWorkspace(workspace), [workspace]);
  const { tabs, activeSlug, workspace: tabsWorkspace } = useSessionTabs();
  const cache = useQueryClient();
  const list = useWorkSessions();
  const models = useModels();
  const agents = useAgents();
  const workspaces = useWorkspaces();
  const factory = useContext(SocketFactoryContext);

  const [raw, setRaw] = useState<Record<string, boolean>>({});
  const [attachments, setAttachments] = useState<Record<string, Attachment[]>>({});
  const [text, setText] = useState("");
  const [note, setNote] = useState<string | null>(null);
  const [route, setRoute] = useState<string | null>(null);
  const [dispatching, setDispatching] = useState(false);
  const addButton = useRef<HTMLButtonElement>(null);
  const [overlay, setOverlay] = useState<{ kind: "files"; path?: string } | { kind: "search" } | null>(null);
  const [side, setSide] = useState<SideTab | null>(null);
  const [dragging, setDragging] = useState(false);
  const [pinSignal, setPinSignal] = useState(0);
  const [focusSignal, setFocusSignal] = useState(0);
  const noteTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const slug = tabsWorkspace === workspace ? activeSlug : null;
  const tab = tabs.find((t) => t.slug === slug);
  const rows = list.data;
  const row = slug ? rows?.find((r) => r.slug === slug) : undefined;
  const vendors = useMemo(() => buildModelVendors(models.data?.models ?? []), [models.data]);
  const model = shownModel(row, tab?.model);
  const depth = depthOf(row);
  const rawMode = !!(slug && raw[slug]);
  const shownFeed = useSessionFeed(sessionFeeds, feedKey(workspace, slug ?? ""));
  const chips = (slug && attachments[slug]) || [];
  const busy = useBusySlugs(sessionFeeds, workspace, tabs.map((t) => t.slug));
  const graph = useSessionGraph(slug, side !== null);
  const branchCount = useBranchCount(slug);
  const treeCount = graph.data?.branches.length ?? branchCount.data ?? (rows ?? []).filter((r) => r.status !== "reaped").length;
  const toggleSide = useCallback((target: SideTab) => setSide((open) => (open === target ? null : target)), []);
  const openBackground = useCallback(() => setSide("background"), []);

  const showNote = useCallback((words: string) => {
    if (noteTimer.current) clearTimeout(noteTimer.current);
    setNote(words);
    noteTimer.current = setTimeout(() => setNote(null), NOTE_MS);
  }, []);
  useEffect(() => () => {
    if (noteTimer.current) clearTimeout(noteTimer.current);
  }, []);

  // Refused turns go back into an empty composer.
  const latest = useLatest({ slug, text, workspace, upload: (files: File[]) => upload(files) });
  const onRefused = useCallback((refusedSlug: string, refusedText: string) => {
    if (refusedSlug === latest.current.slug && refusedText && latest.current.text === "") setText(refusedText);
    toast("Terminal is restarting — retry shortly.");
  }, [latest]);

  // The channels live while the screen shows, per workspace.
  const hub = useMemo(
    () => new TabChannels({ base: SERVICE_BASE_URL, workspaceId: workspace || null, token: () => getSession().accessToken, feeds: sessionFeeds, socketFactory: factory, onRefused }),
    [workspace, factory, onRefused],
  );
  useEffect(() => () => hub.teardown(), [hub]);
  const links = useStore(hub.links);
  const link = (slug && links[slug]) || NO_LINK;
  useEffect(() => {
    for (const r of rows ?? []) if (r.slug && tabs.some((t) => t.slug === r.slug)) sessionFeeds.bind(feedKey(workspace, r.slug), r.work_session_id);
  }, [rows, tabs, workspace]);
  useEffect(() => {
    if (tabsWorkspace === workspace) hub.sync(tabs.map((t) => t.slug));
  }, [hub, tabs, tabsWorkspace, workspace]);

  const setChips = useCallback((target: string, change: (list: Attachment[]) => Attachment[]) => setAttachments((all) => ({ ...all, [target]: change(all[target] ?? []) })), []);

  // ---- actions -------------------------------------------------------------------------------

  const dispatch = async (task: string) => {
    const trimmed = task.trim();
    if (!trimmed || !slug || dispatching) return;
    setDispatching(true);
    try {
      const spawned = await dispatchTask(slug, trimmed);
      setText("");
      setRoute(null);
      showNote(`→ background agent spawned: ${spawned}`);
      toast(`Dispatched background agent ${spawned}`);
      void cache.invalidateQueries({ queryKey: workSessionKeys.part(slug, "graph") });
    } catch (error) {
      toast(failureText(error, "Background dispatch failed"));
    } finally {
      setDispatching(false);
    }
  };

  const switchModel = async (next: string) => {
    if (!slug || next === model) return;
    sessionTabs.setModel(slug, next);
    mergeRow(cache, slug, { model: next });
    try {
      const answer = await setModel(slug, next);
      mergeRow(cache, slug, answer);
      hub.agent(slug)?.reconnect();
      toast(`Model set to ${next}`);
    } catch (error) {
      toast(failureText(error, "Model switch failed"));
      void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
    }
  };

  const switchDepth = async (next: Depth) => {
    if (!slug || next === depth) return;
    mergeRow(cache, slug, { reasoning_effort: next });
    try {
      mergeRow(cache, slug, await setDepth(slug, next));
      toast(`Depth set to ${next}`);
    } catch (error) {
      toast(failureText(error, "Depth change failed"));
      void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
    }
  };

  const upload = async (files: File[]) => {
    const target = slug;
    if (!target || files.length === 0) return;
    const current = attachments[target] ?? [];
    const fresh = unseenFiles(current, files);
    const sized = current.flatMap((a) => (a.kind === "paste" ? [] : [{ size: a.size }]));
    const { accepted, skipped } = checkAttachments(sized, fresh, "session");
    if (skipped.length) toast(skipped.join("\n"));
    if (accepted.length === 0) return;
    const pending = accepted.map((f) => ({ kind: "uploading" as const, id: `up${++chipIds}`, name: f.name, size: f.size }));
    const ids = new Set(pending.map((p) => p.id));
    setChips(target, (l) => [...l, ...pending]);
    setFocusSignal((n) => n + 1);
    try {
      const encoded = await Promise.all(accepted.map(encodeAttachment));
      const written = await uploadFiles(
        target,
        encoded.map((e) => ({ name: e.name, mime: e.mime, data_b64: e.data_b64 })),
      );
      written.forEach((path, i) => uploadSizes.set(path, accepted[i]?.size ?? 0));
      const done: Attachment[] = written.map((path, i) => ({ kind: "file", path, size: accepted[i]?.size ?? 0 }));
      setChips(target, (l) => {
        const at = l.findIndex((a) => a.kind === "uploading" && ids.has(a.id));
        const rest = l.filter((a) => !(a.kind === "uploading" && ids.has(a.id)));
        rest.splice(at < 0 ? rest.length : at, 0, ...done);
        return rest;
      });
    } catch (error) {
      setChips(target, (l) => l.filter((a) => !(a.kind === "uploading" && ids.has(a.id))));
      toast(uploadFailureText(failureText(error, "")));
    }
  };

  const runCommand = (name: string, argument: string) => {
    if (name === "/route") {
      if (!argument) return showNote("Add a task: /route <what to run in the background>");
      setText("");
      setRoute(argument);
      return;
    }
    if (name === "/model") {
      const choices = modelChoices(vendors);
      if (!argument) return showNote(`Pick a model: /model ${choices.join(" | ")}`);
      const chosen = matchModel(choices, argument);
      if (!chosen) return showNote(`Unknown model — choose ${choices.join(", ")}`);
      setText("");
      void switchModel(chosen);
      return;
    }
    const turn = argument ? `${name} ${argument}` : name;
    if (slug && hub.agent(slug)?.sendTurn(turn)) {
      sessionFeeds.sent(feedKey(workspace, slug));
      setPinSignal((n) => n + 1);
      setText("");
    } else showNote("Halcyr is reconnecting — try again in a moment.");
  };

  const send = () => {
    if (text.trim() === "" && chips.length === 0) return;
    if (!slug) return toast("No session attached — open one from the sessions board (⌘T)");
    if (!rawMode) {
      const command = readCommand(text);
      if (command && isKnownCommand(command.name)) {
        if (command.name === "/agent") {
          if (!command.argument) return showNote("Name an agent: /agent <name> <task>");
        } else return runCommand(command.name, command.argument);
      }
    }
    if (rawMode) {
      if (text.trim() === "") return;
      if (hub.attach(slug)?.input(`${text}\r`)) setText("");
      else toast("Terminal is not connected — reconnecting. Try again in a moment.");
      return;
    }
    if (isUploading(chips)) return toast("Still uploading — one moment.");
    const turn = composeTurn(text, chips);
    if (hub.agent(slug)?.sendTurn(turn)) {
      sessionFeeds.sent(feedKey(workspace, slug));
      setPinSignal((n) => n + 1);
      setText("");
      setChips(slug, () => []);
    } else toast("Halcyr is reconnecting — try again in a moment.");
  };

  const reconnectShown = () => {
    if (!slug) return;
    const state = rawMode ? link.attachState : link.agentState;
    const channel = rawMode ? hub.attach(slug) : hub.agent(slug);
    // A gone session is reopened first; connecting before the reopen settles would be refused again.
    if (state === "gone")
      void reopenSession(slug)
        .catch(() => undefined)
        .finally(() => channel?.reconnect());
    else channel?.reconnect();
  };

  // ---- opening, closing and inspecting sessions ---------------------------------------------

  const detach = useCallback(
    (target: string) => {
      hub.flush(target);
      sessionTabs.close(target);
      void saveToDevice(sessionFeeds, eventTimes, workspace, target);
      sessionFeeds.park(feedKey(workspace, target));
    },
    [workspace, hub],
  );
  // The shown feed's window is kept on this device every minute, when the window is hidden and
  // when the feed goes from the screen.
  useEffect(() => {
    if (!slug) return;
    const save = () => {
      hub.flush(slug);
      void saveToDevice(sessionFeeds, eventTimes, workspace, slug);
    };
    const timer = setInterval(save, DEVICE_SAVE_MS);
    const onHidden = () => document.visibilityState === "hidden" && save();
    document.addEventListener("visibilitychange", onHidden);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onHidden);
      save();
    };
  }, [slug, workspace, hub]);
  const openSession = useCallback((s: WorkSession) => {
    if (!s.slug) return;
    sessionTabs.open({ slug: s.slug, project: s.project_ref ?? "", epic: s.epic_ref ?? "", branch: s.branch ?? "", model: s.model ?? "", bg: isBackground(s) });
    setFocusSignal((n) => n + 1);
  }, []);
  const controls = useSessionControls({
    openTab: openSession,
    detachTab: detach,
    showClose: useCallback((target: string) => {
      sessionTabs.setActive(target);
      setSide("session");
    }, []),
    note: showNote,
    openSlugs: useMemo(() => new Set(tabs.map((t) => t.slug)), [tabs]),
    closing: (target: string) => {
      const r = rows?.find((x) => x.slug === target);
      return closeInProgress(r);
    },
  });
  const detail = useSessionDetail(slug, cache);
  const closeRecord = detail.data ?? row;

  /** Brings a feed item, or the stored turn nearest a sequence number, into the middle of the feed. */
  const shownKey = feedKey(workspace, slug ?? "");
  const closeSide = useCallback(() => setSide(null), []);
  const pane = useRef<HTMLElement>(null);
  const feedPane = useCallback(() => pane.current?.querySelector<HTMLElement>(".term-tab-pane:not([hidden]) .term-feed:not([hidden]) .feed__pane") ?? null, []);
  const onTracker = useCallback((answer: unknown) => sessionFeeds.tracker(shownKey, answer), [shownKey]);
  const onScenario = useCallback((scenario: unknown) => sessionFeeds.scenario(shownKey, scenario), [shownKey]);
  const onSweep = useCallback((now: number) => sessionFeeds.sweepJobs(shownKey, now), [shownKey]);

  const jump = (to: Hit["jump"]) => {
    const id = "item" in to ? to.item : turnForSeq(shownFeed.items.flatMap((i) => (i.kind === "user" ? [{ id: i.id, text: i.text, seq: i.seq }] : [])), to.seq)?.id;
    if (!id) return;
    document.querySelector(`[data-feed-item="${CSS.escape(id)}"]`)?.scrollIntoView({ block: "center" });
  };


  // ---- keyboard, paste and drop anywhere on the screen ---------------------------------------

  const keys = useLatest({ tabs, workspace, slug, openPicker: controls.openPicker, toggleSide });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = e.metaKey || e.ctrlKey;
      if (mod && !e.shiftKey && e.key.toLowerCase() === "t") {
        e.preventDefault();
        keys.current.openPicker(addButton);
        return;
      }
      if (mod && !e.shiftKey && e.key.toLowerCase() === "f" && keys.current.slug) {
        e.preventDefault();
        setOverlay({ kind: "search" });
        return;
      }
      const panelTab = mod && !e.shiftKey ? PANEL_KEYS[e.key.toLowerCase()] : undefined;
      if (panelTab) {
        e.preventDefault();
        keys.current.toggleSide(panelTab === "agents" && !keys.current.slug ? "workspace" : panelTab);
        return;
      }
      if (!mod && !e.altKey && /^[1-9]$/.test(e.key) && !inTextField(e.target)) {
        const target = keys.current.tabs[Number(e.key) - 1];
        if (target) sessionTabs.setActive(target.slug);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [keys]);

  useEffect(() => {
    let hide: ReturnType<typeof setTimeout> | null = null;
    const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");
    const over = (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      setDragging(true);
      if (hide) clearTimeout(hide);
      hide = setTimeout(() => setDragging(false), DRAG_HIDE_MS);
    };
    const drop = (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      setDragging(false);
      void latest.current.upload(Array.from(e.dataTransfer?.files ?? []));
    };
    const paste = (e: ClipboardEvent) => {
      if (inTextField(e.target)) return;
      const files = Array.from(e.clipboardData?.files ?? []);
      if (files.length) {
        e.preventDefault();
        void latest.current.upload(files);
      }
    };
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    window.addEventListener("paste", paste);
    return () => {
      if (hide) clearTimeout(hide);
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
      window.removeEventListener("paste", paste);
    };
  }, [latest]);

  // ---- view ----------------------------------------------------------------------------------

  const workspaceName = workspaces.data?.find((w) => w.workspace_id === workspace)?.name || "workspace";
  const marks = (tabSlug: string) => {
    const r = rows?.find((x) => x.slug === tabSlug);
    const l = links[tabSlug] ?? NO_LINK;
    return { finishing: closeInProgress(r) || closeStopped(r), working: busy.has(tabSlug), attachState: l.attachState };
  };
  const shownState = rawMode ? link.attachState : link.agentState;
  const closeBlock = slug && closeRecord && showsClose(closeRecord) && (
      <CloseProgressBlock
        record={closeRecord}
        onRetry={async () => {
          mergeRow(cache, slug, await closeSession(slug));
          void cache.invalidateQueries({ queryKey: workSessionKeys.one(slug) });
        }}
        onCancel={async () => {
          mergeRow(cache, slug, await cancelClose(slug));
          void cache.invalidateQueries({ queryKey: workSessionKeys.one(slug) });
        }}
        onDiscard={() => controls.discard(slug)}
      />
    );

  return (
    <div className="term-screen">
      <h1 className="term-sr">Terminal</h1>
      <header className="term-top">
        <span className="term-identity">
          {[workspaceName, tab?.project || row?.project_ref || "—", tab?.epic || row?.epic_ref || "—", row?.branch || tab?.branch || "—"].join(" ▸ ")}
        </span>
        <span className="term-top-tools">
          <button type="button" className="term-tool" disabled={!slug} title="search this session (⌘F)" onClick={() => setOverlay({ kind: "search" })}>
            search
          </button>
          <button type="button" className="term-tool" disabled={!slug} onClick={() => setOverlay({ kind: "files" })}>
            worktree ›
          </button>
        </span>
        <ModelSwitch vendors={vendors} current={model} disabled={!slug} onChoose={(m) => void switchModel(m)} />
        <button
          type="button"
          className="term-tool"
          data-agent-tree-button
          title="agent tree (⌘G)"
          aria-pressed={side === "agents" || side === "workspace"}
          onClick={() => toggleSide(slug ? "agents" : "workspace")}
        >
          ⑂ {treeCount}
        </button>
      </header>
      <TabStrip
        tabs={tabsWorkspace === workspace ? tabs : []}
        activeSlug={slug}
        marks={marks}
        onShow={(s) => sessionTabs.setActive(s)}
        menuSlug={controls.menuSlug}
        onMenu={controls.openMenu}
        addRef={addButton}
        onSessions={() => controls.openPicker(addButton)}
      />
      {controls.overlays}
      {slug && overlay?.kind === "files" && <WorktreeFilesDialog slug={slug} path={overlay.path} mode={overlay.path ? "file" : "list"} onClose={() => setOverlay(null)} />}
      {slug && overlay?.kind === "search" && <SessionSearchDialog slug={slug} items={shownFeed.items} onJump={jump} onClose={() => setOverlay(null)} />}
      <div className="term-body">
        <main className="term-pane" ref={pane}>
          {tabs.length === 0 || tabsWorkspace !== workspace ? (
            <div className="term-empty">
              <p>no session attached</p>
              <p>
                press <b>⌘T</b> or <b>+</b> to start
              </p>
            </div>
          ) : (
            tabs.map((t) => {
              const shown = t.slug === slug;
              return (
                <div key={t.slug} className="term-tab-pane" hidden={!shown}>
                  <TabFeed hub={hub} workspace={workspace} slug={t.slug} hidden={!!raw[t.slug]} pinSignal={shown ? pinSignal : 0} showNote={showNote} openBackground={openBackground} />
                  <RawTerminal channel={hub.attach(t.slug)} visible={shown && !!raw[t.slug]} label={`shell in ${t.slug}`} />
                </div>
              );
            })
          )}
        </main>
        {side && (
          <SessionSidePanel
            tab={side}
            onTab={setSide}
            onClose={closeSide}
            slug={slug}
            feed={shownFeed}
            sessions={rows}
            sessionsLoading={list.isPending}
            closeBlock={closeBlock}
            onTracker={onTracker}
            onScenario={onScenario}
            onSweep={onSweep}
            onOpenSession={openSession}
            links={{
              onOpenFile: (path) => setOverlay({ kind: "files", path }),
              onOpenChanged: () => setOverlay({ kind: "files" }),
              onSearch: () => setOverlay({ kind: "search" }),
              onJumpSeq: (seq) => jump({ seq }),
              onJumpItem: (item) => jump({ item }),
              feedPane,
            }}
            feedKey={shownKey}
          />
        )}
      </div>
      <Composer
        slug={slug}
        raw={rawMode}
        text={text}
        onText={setText}
        attachments={chips}
        onRemove={(i) => slug && setChips(slug, (l) => l.filter((_a, k) => k !== i))}
        onPasteText={(pasted, lines) => slug && setChips(slug, (l) => [...l, { kind: "paste", id: `p${++chipIds}`, text: pasted, lines }])}
        onFiles={(files) => void upload(files)}
        agents={agents.data ?? []}
        status={slug ? shownFeed.status : null}
        model={model}
        depth={depth}
        onDepth={(d) => void switchDepth(d)}
        onSend={send}
        onDispatch={(task) => void dispatch(task)}
        onToggleRaw={() => slug && setRaw((r) => ({ ...r, [slug]: !r[slug] }))}
        route={route}
        dispatching={dispatching}
        onRouteRun={() => route !== null && void dispatch(route)}
        onRouteEdit={() => {
          setText(`/route ${route ?? ""}`);
          setRoute(null);
          setFocusSignal((n) => n + 1);
        }}
        onRouteCancel={() => setRoute(null)}
        focusSignal={focusSignal}
      />
      <StatusLine
        state={shownState}
        status={slug ? shownFeed.status : null}
        note={note}
        closing={controls.pending.map((c) => c.slug)}
        onUndo={controls.undo}
        attached={rawMode ? link.attached : 0}
        onReconnect={reconnectShown}
      />
      {dragging && (
        <div className="term-drop" role="status">
          {slug ? "Drop to attach to this session" : "Open a session first (⌘T)"}
        </div>
      )}
    </div>
  );
}

