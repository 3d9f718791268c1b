// The items of an engine feed: one ordered tree per work session.

export type ChecklistState = "done" | "now" | "pend";
export type RouteStatus = "proposed" | "running" | "done" | "failed" | "discarded";
export type RouteDecision = "run_background" | "open_in_flow" | "discard";
export type ExecOrigin = "background" | "runtime";

export interface UserItem {
  kind: "user";
  id: string;
  text: string;
  seq?: number;
}

export interface AssistantItem {
  kind: "assistant";
  id: string;
  text: string;
  done: boolean;
  /** The item dialect's message id, for deltas and completion. */
  itemId?: string;
}

export interface ToolItem {
  kind: "tool";
  id: string;
  toolId: string;
  name: string;
  input: Record<string, unknown>;
  result: string;
  error: boolean;
  done: boolean;
  children: FeedItem[];
  origin?: ExecOrigin;
}

export interface ErrorItem {
  kind: "error";
  id: string;
  text: string;
  source: string;
  at?: string;
  hint?: string;
}

export interface NoteItem {
  kind: "note";
  id: string;
  text: string;
}

export interface ChecklistRow {
  id: string;
  label: string;
  state: ChecklistState;
  note?: string;
}

export interface ChecklistItem {
  kind: "checklist";
  id: string;
  checklistId: string;
  title?: string;
  items: ChecklistRow[];
}

export interface RouteStep {
  id: string;
  label: string;
  agent?: string;
  model?: string;
}

export interface RouteItem {
  kind: "route";
  id: string;
  routeId: string;
  task?: string;
  estCostUsd?: number;
  steps: RouteStep[];
  status: RouteStatus;
  stepStatus: Record<string, string>;
  decision?: RouteDecision;
}

export type FeedItem = UserItem | AssistantItem | ToolItem | ErrorItem | NoteItem | ChecklistItem | RouteItem;

export const ROUTE_STATUSES: readonly RouteStatus[] = ["proposed", "running", "done", "failed", "discarded"];
export const ROUTE_DECISIONS: readonly RouteDecision[] = ["run_background", "open_in_flow", "discard"];

/** At most this many items are kept per session: the newest. */
export const MAX_FEED_ITEMS = 2000;
