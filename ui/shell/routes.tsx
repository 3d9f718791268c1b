import { lazy, type ComponentType } from "react";
import { matchRoutes } from "react-router";
import { PlaceholderScreen } from "./PlaceholderScreen";
import type { ProfileTab } from "./stores";

/** One line of a layout's route table. */
export interface ShellRoute {
  path: string;
  /** The routed screen, loaded lazily so it stays out of the first bundle. */
  screen?: ComponentType;
  /** Go elsewhere instead of showing a screen. */
  redirect?: string;
  /** Open the profile panel on this tab, then go home. */
  panel?: ProfileTab;
  /** Only for onboarded users; others go to the welcome screen. */
  onboarded?: boolean;
}

/** A stand-in naming a screen that is not built yet. */
export function placeholder(name: string): ComponentType {
  return function Placeholder() {
    return <PlaceholderScreen name={name} />;
  };
}

// The wide layout's route table: one line per screen; the most specific path wins.
export const wideRoutes: ShellRoute[] = [
  { path: "/", screen: lazy(() => import("../chat/HomeScreen")), onboarded: true },
  { path: "/account", panel: "profile" },
  { path: "/settings", panel: "settings" },
  { path: "/api-keys", panel: "keys" },
  { path: "/projects", screen: lazy(() => import("../org/projects/ProjectsScreen")) },
  { path: "/workspace/settings", screen: lazy(() => import("../org/workspaces/WorkspaceSettingsScreen")) },
  { path: "/terminal", screen: lazy(() => import("../terminal/screen/TerminalScreen")) },
  { path: "/machines", screen: lazy(() => import("../terminal/machines/MachinesScreen")) },
  { path: "/agents", screen: lazy(() => import("../agents/AgentsScreen")) },
  { path: "/agents/atlas", screen: lazy(() => import("../agents/knowledge/screens").then((m) => ({ default: m.AtlasScreen }))) },
  { path: "/agents/forge", screen: lazy(() => import("../agents/training/screens").then((m) => ({ default: m.ForgeScreen }))) },
  { path: "/agents/:agentId", screen: lazy(() => import("../agents/AgentScreen")) },
  { path: "/agents/:agentId/vault", screen: lazy(() => import("../agents/knowledge/screens").then((m) => ({ default: m.VaultScreen }))) },
  { path: "/agents/:agentId/training", screen: lazy(() => import("../agents/training/screens").then((m) => ({ default: m.TrainingScreen }))) },
  { path: "/models", screen: lazy(() => import("../flows/models/ModelsScreen")) },
  { path: "/providers", redirect: "/models" },
  { path: "/tasks/new", screen: lazy(() => import("../runs/launcher/TaskScreen")) },
  { path: "/flow", screen: lazy(() => import("../flows/screen/FlowScreen")) },
  { path: "/runs/:runId", screen: lazy(() => import("../runs/AgentConsoleScreen")) },
  { path: "/runs/:runId/timeline", screen: lazy(() => import("../runs/timeline/RunDetailScreen")) },
  { path: "*", redirect: "/" },
];

export type RouteDecision<R extends ShellRoute = ShellRoute> =
  | { kind: "screen"; route: R; screen: ComponentType; params: Record<string, string | undefined> }
  | { kind: "redirect"; to: string }
  | { kind: "panel"; tab: ProfileTab };

/**
 * What a layout's route table does with a path, for a user who has or has not finished
 * onboarding. The shell renders exactly this decision; each layout passes its own table.
 */
export function resolveRoute<R extends ShellRoute>(routes: R[], path: string, onboarded: boolean): RouteDecision<R> {
  const match = matchRoutes(
    routes.map((r, i) => ({ path: r.path, id: String(i) })),
    path,
  )?.[0];
  const route = match ? routes[Number(match.route.id)] : undefined;
  if (!route) return { kind: "redirect", to: "/" };
  if (route.panel) return { kind: "panel", tab: route.panel };
  if (route.redirect) return { kind: "redirect", to: route.redirect };
  if (route.onboarded && !onboarded) return { kind: "redirect", to: "/welcome" };
  if (!route.screen) return { kind: "redirect", to: "/" };
  return { kind: "screen", route, screen: route.screen, params: match?.params ?? {} };
}

/** The wide layout's decision for a path. */
export function resolveWide(path: string, onboarded: boolean): RouteDecision {
  return resolveRoute(wideRoutes, path, onboarded);
}
