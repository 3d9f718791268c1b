// Shared pieces of the shell that screens use.
export { Icon, type IconName } from "./Icon";
export { show, toastStore, useToast } from "./toast";
export { trapFocus, useFocusTrap } from "./trapFocus";
export { ErrorBoundary } from "./ErrorBoundary";
export { reloadOnceForStaleAssets } from "./staleAssets";
export { wideRoutes, resolveWide, resolveRoute, type ShellRoute, type RouteDecision } from "./routes";
export { profilePanelStore, useProfilePanel, handoffDialogStore, useHandoffDialogOpen, type ProfileTab } from "./stores";
export { setReturnRefresher } from "./returnRefresh";
export { PlaceholderScreen } from "./PlaceholderScreen";
