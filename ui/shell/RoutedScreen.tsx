import { useEffect } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";
import { isOnboarded } from "../auth/userRecord";
import { resolveRoute, type ShellRoute } from "./routes";
import { profilePanelStore, type ProfileTab } from "./stores";

function OpenPanel({ tab }: { tab: ProfileTab }) {
  useEffect(() => profilePanelStore.openProfile(tab), [tab]);
  return <Navigate to="/" replace />;
}

/**
 * What a layout's route table decides for the current address: a screen, a redirect, or the
 * profile panel. The screen is mounted under its own path so that it reads its parameters with
 * the router's hooks.
 */
export function RoutedScreen({ routes }: { routes: ShellRoute[] }) {
  const { pathname } = useLocation();
  const decision = resolveRoute(routes, pathname, isOnboarded());
  switch (decision.kind) {
    case "panel":
      return <OpenPanel tab={decision.tab} />;
    case "redirect":
      return <Navigate to={decision.to} replace />;
    case "screen": {
      const Screen = decision.screen;
      return (
        <Routes>
          <Route path={decision.route.path} element={<Screen />} />
        </Routes>
      );
    }
  }
}
