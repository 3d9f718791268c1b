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
import { useNarrowLayout } from "./layout";
import { usePendingInviteReturn } from "../org/workspaces/pendingInvite";

const AuthCallbackScreen = lazy(() => import("../auth/AuthCallbackScreen"));
// The narrow frame loads only when a window is narrow.
const NarrowShell = lazy(() => import("./narrow/NarrowShell").then((m) => ({ default: m.NarrowShell })));
const InviteCard = lazy(() => import("../org/workspaces/InviteCard").then((m) => ({ default: m.InviteCard })));

const PUBLIC_PAGES = {
  terms: lazy(() => import("./public/LegalPage").then((m) => ({ default: m.TermsPage }))),
  privacy: lazy(() => import("./public/LegalPage").then((m) => ({ default: m.PrivacyPage }))),
  download: lazy(() => import("./public/DownloadScreen").then((m) => ({ default: m.DownloadScreen }))),
};

/** The root under the router: public pages, the welcome screen, or the signed-in application. */
export function AppShell() {
  const location = useLocation();
  const navigate = useNavigate();
  const signedIn = Boolean(useSession().accessToken);
  const narrow = useNarrowLayout();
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
      {
        const Page = PUBLIC_PAGES[top.page];
        content = <Page />;
      }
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
      content = narrow ? <NarrowShell /> : <WideShell />;
      break;
  }
  return (
    <ErrorBoundary resetKey={location.key}>
      <Suspense fallback={null}>{content}</Suspense>
    </ErrorBoundary>
  );
}
