import { lazy } from "react";
// The drawer holds the chat section, so the narrow home and memory screens ship with the frame.
import { NarrowHomeScreen, NarrowMemoryScreen } from "../../chat/NarrowHome";
import { resolveRoute, type RouteDecision, type ShellRoute } from "../routes";

/**
 * What the narrow frame draws above a screen: the app bar (top-level screens), a back header
 * with a title, or nothing when the screen brings its own header.
 */
export type NarrowChrome = { kind: "app-bar" } | { kind: "back"; title: string } | { kind: "own" };

export interface NarrowRoute extends ShellRoute {
  chrome?: NarrowChrome;
}

const APP_BAR: NarrowChrome = { kind: "app-bar" };
const back = (title: string): NarrowChrome => ({ kind: "back", title });
const OWN: NarrowChrome = { kind: "own" };

// The narrow layout's route table; the most specific path wins. The home route keeps the same
// onboarding gate as the wide one, so a narrow window never skips onboarding.
export const narrowRoutes: NarrowRoute[] = [
  { path: "/", screen: NarrowHomeScreen, onboarded: true, chrome: APP_BAR },
  { path: "/projects", screen: lazy(() => import("../../org/projects/NarrowProjects").then((m) => ({ default: m.NarrowProjectsScreen }))), chrome: APP_BAR },
  { path: "/projects/:projectKey", screen: lazy(() => import("../../org/projects/NarrowProjects").then((m) => ({ default: m.NarrowProjectScreen }))), chrome: back("Project") },
  {
    path: "/projects/:projectKey/products/:productId",
    screen: lazy(() => import("../../org/projects/NarrowProjects").then((m) => ({ default: m.NarrowProductScreen }))),
    chrome: back("Product"),
  },
  { path: "/flow", screen: lazy(() => import("../../runs/LiveRunsScreen")), chrome: APP_BAR },
  { path: "/agents", screen: lazy(() => import("../../agents/AgentsScreen")), chrome: APP_BAR },
  { path: "/agents/:agentId", screen: lazy(() => import("../../agents/AgentScreen")), chrome: OWN },
  { path: "/memory", screen: NarrowMemoryScreen, chrome: back("Memory") },
  { path: "/account", screen: lazy(() => import("./NarrowAccountScreen")), chrome: back("Account") },
  { path: "/runs/:runId", screen: lazy(() => import("../../runs/AgentConsoleScreen")), chrome: OWN },
  { path: "/runs/:runId/timeline", screen: lazy(() => import("../../runs/timeline/RunDetailScreen")), chrome: back("Run timeline") },
  { path: "/terminal", screen: lazy(() => import("../../terminal/screen/TerminalScreen")), chrome: back("Terminal") },
  { path: "/workspace/settings", redirect: "/account" },
  { path: "/tasks/new", redirect: "/" },
  { path: "/models", redirect: "/flow" },
  { path: "/providers", redirect: "/flow" },
  { path: "*", redirect: "/" },
];

/** The narrow layout's decision for a path. */
export function resolveNarrow(path: string, onboarded: boolean): RouteDecision<NarrowRoute> {
  return resolveRoute(narrowRoutes, path, onboarded);
}

/** What the frame draws above the screen at `path`; nothing while a redirect is under way. */
export function narrowChrome(decision: RouteDecision<NarrowRoute>): NarrowChrome {
  return decision.kind === "screen" ? (decision.route.chrome ?? OWN) : OWN;
}
