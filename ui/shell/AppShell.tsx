import { lazy, Suspense, useCallback } from "react";
import { Navigate, useLocation, useNavigate } from "react-router";
import { useSession } from "../core/useSession";
import { WelcomeScreen } from "../auth/WelcomeScreen";
import { ErrorBoundary } from "./ErrorBoundary";
import { useReturnRefresh } from "./returnRefresh";
import { resolveTopRoute } from "./routeDecision";
import { useShortcuts } from "./shortcuts";
import { profilePanelStore } from "./stores";
import { WideShell } from "./WideShell";
import { PlaceholderScreen } from "./PlaceholderScreen";
import { usePendingInviteReturn } from "../org/workspaces/pendingInvite";

const AuthCallbackScreen = lazy(() => import("../auth/AuthCallbackScreen"));
const InviteCard = lazy(() => import("../org/workspaces/InviteCard").then((m) => ({ default: m.InviteCard })));

const PAGE_NAMES = { terms: "Terms", privacy: "Privacy Policy", download: "Download" } as const;

/** The root under the router: public pages, the welcome screen, or the signed-in application. */
export function AppShell() {
  const location = useLocation();
  const navigate = useNavigate();
  const signedIn = Boolean(useSession().accessToken);
  const goHome = useCallback(() => navigate("/"), [navigate]);
  const openSettings = useCallback(() => profilePanelStore.openProfile("settings"), []);
  useShortcuts({ home: goHome, settings: openSettings });
  useReturnRefresh(signedIn);

  const top = resolveTopRoute(location.pathname, signedIn);
  usePendingInviteReturn(top.kind === "app");
  let content;
  switch (top.kind) {
    case "welcome":
      content = <WelcomeScreen />;
      break;
    case "public":
      content = <PlaceholderScreen name={PAGE_NAMES[top.page]} />;
      break;
    case "callback":
      content = <AuthCallbackScreen />;
      break;
    case "join":
      content = <InviteCard token={top.token} />;
      break;
    case "to-welcome":
      content = <Navigate to="/welcome" replace />;
      break;
    case "app":
      content = <WideShell />;
      break;
  }
  return (
    <ErrorBoundary resetKey={location.key}>
      <Suspense fallback={null}>{content}</Suspense>
    </ErrorBoundary>
  );
}
