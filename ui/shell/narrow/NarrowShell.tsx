import { Suspense, useCallback, useRef, useState } from "react";
import { useLocation } from "react-router";
import { isOnboarded } from "../../auth/userRecord";
import { useSession } from "../../core/useSession";
import { ErrorBoundary } from "../ErrorBoundary";
import { Overlays } from "../Overlays";
import { useInboundDialog } from "../profile";
import { RoutedScreen } from "../RoutedScreen";
import { handoffDialogStore } from "../stores";
import { BackHeader } from "./BackHeader";
import { opensFromEdge } from "./gestures";
import { NarrowAppBar } from "./NarrowAppBar";
import { narrowChrome, narrowRoutes, resolveNarrow } from "./narrowRoutes";
import { NavigationDrawer } from "./NavigationDrawer";
import { useKeyboardFit } from "./useKeyboardFit";
import { useSwipe } from "./useSwipe";
import "./narrow.css";

const fromShellEdge = (start: { x: number; y: number }, now: { x: number; y: number }, el: HTMLElement) =>
  opensFromEdge(start, now, el.getBoundingClientRect().left);

/** The signed-in application on a narrow window or a phone. */
export function NarrowShell() {
  const location = useLocation();
  const { activeWorkspaceId } = useSession();
  const shell = useRef<HTMLDivElement>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const inbound = useInboundDialog();
  const fit = useKeyboardFit();

  const openDrawer = useCallback(() => setDrawerOpen(true), []);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  useSwipe(shell, fromShellEdge, openDrawer);

  const chrome = narrowChrome(resolveNarrow(location.pathname, isOnboarded()));

  return (
    <div
      ref={shell}
      className="narrow-shell"
      data-narrow-shell
      data-keyboard={fit ? "true" : undefined}
      style={fit ? { height: `${fit.height}px`, top: `${fit.offsetTop}px` } : undefined}
    >
      {chrome.kind === "app-bar" && (
        <NarrowAppBar onMenu={openDrawer} onInbound={inbound.show} onHandoff={() => handoffDialogStore.setOpen(true)} inboundCount={inbound.count} />
      )}
      {chrome.kind === "back" && <BackHeader title={chrome.title} />}
      <main className="narrow-shell__screen screen-area" key={activeWorkspaceId ?? "none"}>
        <ErrorBoundary resetKey={location.key}>
          <Suspense fallback={null}>
            <RoutedScreen routes={narrowRoutes} />
          </Suspense>
        </ErrorBoundary>
      </main>
      <NavigationDrawer open={drawerOpen} onClose={closeDrawer} />
      <Overlays inboundOpen={inbound.open} onInboundClose={inbound.close} onInboundChanged={inbound.changed} />
    </div>
  );
}
