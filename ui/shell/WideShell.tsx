import { Suspense, useState } from "react";
import { useLocation } from "react-router";
import { useSession } from "../core/useSession";
import { WorkspaceDrawer } from "../org/WorkspaceDrawer";
import { ErrorBoundary } from "./ErrorBoundary";
import { Overlays } from "./Overlays";
import { useInboundDialog } from "./profile";
import { RoutedScreen } from "./RoutedScreen";
import { wideRoutes } from "./routes";
import { handoffDialogStore } from "./stores";
import { TopBar } from "./TopBar";

/** The signed-in application in the wide layout. */
export function WideShell() {
  const location = useLocation();
  const { activeWorkspaceId } = useSession();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const inbound = useInboundDialog();

  return (
    <div className="app">
      <TopBar
        onHandoff={() => handoffDialogStore.setOpen(true)}
        onInbound={inbound.show}
        inboundCount={inbound.count}
        onDrawerToggle={() => setDrawerOpen((o) => !o)}
        drawerOpen={drawerOpen}
      />
      {drawerOpen && <WorkspaceDrawer onClose={() => setDrawerOpen(false)} />}
      <main className="screen-area" key={activeWorkspaceId ?? "none"}>
        <ErrorBoundary resetKey={location.key}>
          <Suspense fallback={null}>
            <RoutedScreen routes={wideRoutes} />
          </Suspense>
        </ErrorBoundary>
      </main>
      <Overlays inboundOpen={inbound.open} onInboundClose={inbound.close} onInboundChanged={inbound.changed} />
    </div>
  );
}
