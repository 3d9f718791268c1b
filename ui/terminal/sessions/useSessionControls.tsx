// Opening and closing work sessions from the terminal screen: the new-session picker, the tab
// menu, the discard dialog and "Close & finish" with its undo, wired to the service.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useState, type ReactNode, type RefObject } from "react";
import { getSession } from "../../core/session";
import { useStore } from "../../core/store";
import { createEpic } from "../../org/projects/api";
import { useProjects } from "../../org/projects/queries";
import { createSession, discardSession, reopenSession } from "../wire/endpoints";
import { mergeRow, useWorkSessions, workSessionKeys } from "../wire/queries";
import type { WorkSession } from "../wire/records";
import { closeStartFailure, createPendingCloses, type PendingClose } from "./pendingCloses";
import { sendClose } from "./closeRequest";
import { DiscardDialog } from "./DiscardDialog";
import { failureText } from "../../core/failureText";
import { NewSessionPicker } from "./NewSessionPicker";
import { TabMenu } from "./TabMenu";

interface Options {
  /** Opens (or shows) the tab of a session and focuses the composer. */
  openTab: (session: WorkSession) => void;
  /** Closes a tab, keeping the session. */
  detachTab: (slug: string) => void;
  /** After a close has started: the side panel opens on the session tab. */
  showClose: (slug: string) => void;
  /** A close that could not be started: the status line shows the words. */
  note: (words: string) => void;
  openSlugs: ReadonlySet<string>;
  closing: (slug: string) => boolean;
}

export interface SessionControls {
  openPicker: (anchor: RefObject<HTMLElement | null>) => void;
  /** Opens a tab's menu at `at`, or closes it when it is open for that tab already. */
  openMenu: (slug: string, at: { x: number; y: number }) => void;
  /** The tab whose menu is open. */
  menuSlug: string | null;
  /** Asks first, in the discard dialog. */
  discard: (slug: string) => void;
  closeFinish: (slug: string) => void;
  /** The closes waiting out their grace period, for the status line's "Closing {slug}" and "undo". */
  pending: readonly PendingClose[];
  undo: (slug: string) => void;
  overlays: ReactNode;
}

export function useSessionControls({ openTab, detachTab, showClose, note, openSlugs, closing }: Options): SessionControls {
  const cache = useQueryClient();
  const sessions = useWorkSessions();
  const [pickerAnchor, setPickerAnchor] = useState<RefObject<HTMLElement | null> | null>(null);
  const projects = useProjects();
  const [menu, setMenu] = useState<{ slug: string; at: { x: number; y: number } } | null>(null);
  const [discarding, setDiscarding] = useState<string | null>(null);

  const closes = useMemo(
    () =>
      createPendingCloses(
        async (close, { keepAlive }) => {
          const record = await sendClose(close, keepAlive);
          if (!keepAlive) mergeRow(cache, close.slug, record);
        },
        (close, error) => {
          if (error === null) showClose(close.slug);
          else {
            note(failureText(error, closeStartFailure(close.slug)));
            void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
          }
        },
      ),
    [cache, showClose, note],
  );
  const pending = useStore(closes.pending);
  // Pending closes go out at once when the page is hidden or the screen goes away.
  useEffect(() => {
    const onHide = () => {
      if (document.visibilityState === "hidden") closes.flush({ keepAlive: true });
    };
    const onPageHide = () => closes.flush({ keepAlive: true });
    document.addEventListener("visibilitychange", onHide);
    window.addEventListener("pagehide", onPageHide);
    return () => {
      document.removeEventListener("visibilitychange", onHide);
      window.removeEventListener("pagehide", onPageHide);
      closes.flush({ keepAlive: true });
    };
  }, [closes]);

  const closeFinish = useCallback((slug: string) => closes.schedule({ slug, workspaceId: getSession().activeWorkspaceId }), [closes]);
  const closePicker = useCallback(() => setPickerAnchor(null), []);
  const dismissMenu = useCallback(() => setMenu(null), []);

  const resume = async (session: WorkSession) => {
    if (session.status === "dormant" && session.slug) {
      const record = await reopenSession(session.slug);
      void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
      openTab({ ...session, ...record });
    } else openTab(session);
    closePicker();
  };

  const overlays = (
    <>
      {pickerAnchor && (
        <NewSessionPicker
          anchor={pickerAnchor}
          sessions={sessions.data ?? []}
          openSlugs={openSlugs}
          projects={{ projects: projects.data?.projects ?? [], loading: projects.isPending, error: projects.error ? failureText(projects.error, "could not read the projects") : null }}
          onResume={(s) => resume(s as WorkSession)}
          onDiscard={setDiscarding}
          onCreateEpic={async (project, title, slug) => {
            const epic = await createEpic(project.key, { slug, title, subArea: null, lifecycle: "proposed" });
            void cache.invalidateQueries({ queryKey: ["projects"] });
            return epic?.id ?? slug;
          }}
          onCreateSession={async (request) => {
            const record = await createSession({ ...request, model: "opus" });
            void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
            openTab(record);
            closePicker();
          }}
          onClose={closePicker}
        />
      )}
      {menu && (
        <TabMenu
          slug={menu.slug}
          at={menu.at}
          closing={closing(menu.slug)}
          onCloseFinish={() => closeFinish(menu.slug)}
          onDetach={() => detachTab(menu.slug)}
          onDiscard={() => setDiscarding(menu.slug)}
          onDismiss={dismissMenu}
        />
      )}
      {discarding && (
        <DiscardDialog
          slug={discarding}
          onClose={() => setDiscarding(null)}
          onCloseInstead={() => {
            closeFinish(discarding);
            setDiscarding(null);
          }}
          onDiscard={async (force) => {
            await discardSession(discarding, force);
            detachTab(discarding);
            mergeRow(cache, discarding, { status: "reaped" });
            void cache.invalidateQueries({ queryKey: workSessionKeys.all() });
            setDiscarding(null);
          }}
        />
      )}
    </>
  );

  return {
    openPicker: setPickerAnchor,
    openMenu: (slug, at) => setMenu((m) => (m?.slug === slug ? null : { slug, at })),
    menuSlug: menu?.slug ?? null,
    discard: setDiscarding,
    closeFinish,
    pending,
    undo: closes.undo,
    overlays,
  };
}
