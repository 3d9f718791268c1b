import { Suspense, useEffect, useState } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";
import { useSession } from "../core/useSession";
import { isOnboarded } from "../auth/userRecord";
import { WorkspaceDrawer } from "../org/WorkspaceDrawer";
import { ErrorBoundary } from "./ErrorBoundary";
import { Overlays } from "./Overlays";
import { useInboundCount } from "./profile";
import { wideRoutes, type WideRoute } from "./routes";
import { handoffDialogStore, profilePanelStore, type ProfileTab } from "./stores";
import { TopBar } from "./TopBar";

function OpenPanel({ tab }: { tab: ProfileTab }) {
  useEffect(() => profilePanelStore.openProfile(tab), [tab]);
  return <Navigate to="/" replace />;
}

function RouteElement({ route }: { route: WideRoute }) {
  if (route.panel) return <OpenPanel tab={route.panel} />;
  if (route.redirect) return <Navigate to={route.redirect} replace />;
  if (route.onboarded && !isOnboarded()) return <Navigate to="/welcome" replace />;
  const Screen = route.screen!;
  return <Screen />;
}

/** The signed-in application in the wide layout. */
export function WideShell() {
  const location = useLocation();
  const { activeWorkspaceId } = useSession();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [inboundOpen, setInboundOpen] = useState(false);
  const inbound = useInboundCount(true);

  const openInbound = () => {
    setInboundOpen(true);
    inbound.repoll();
  };
  const closeInbound = () => {
    setInboundOpen(false);
    inbound.repoll();
  };

  return (
    <div className="app">
      <TopBar
        onHandoff={() => handoffDialogStore.setOpen(true)}
        onInbound={openInbound}
        inboundCount={inbound.count}
        onDrawerToggle={() => setDrawerOpen((o) => !o)}
        drawerOpen={drawerOpen}
      />
      {drawerOpen && <WorkspaceDrawer onClose={() => setDrawerOpen(false)} />}
      <main className="screen-area" key={activeWorkspaceId ?? "none"}>
        <ErrorBoundary resetKey={location.key}>
          <Suspense fallback={null}>
            <Routes>
              {wideRoutes.map((r) => (
                <Route key={r.path} path={r.path} element={<RouteElement route={r} />} />
              ))}
            </Routes>
          </Suspense>
        </ErrorBoundary>
      </main>
      <Overlays inboundOpen={inboundOpen} onInboundClose={closeInbound} />
    </div>
  );
}
