// One-shot slots through which the task launcher hands what it already
// computed for a brief to the flow screen. Memory only. Each workspace has its
// own slots, so nothing gathered under one is taken under another.
import type { FeatureSpecRequest } from "./featureSpecRequest";
import type { ContextItem, TaskPlan } from "./intakeApi";

export interface HandoffSlot<T> {
  /** Replaces the workspace's entry with this brief's (trimmed) value. */
  store(workspace: string | null, brief: string, value: T): void;
  /** The value stored for this brief (trimmed), once; another brief leaves the slot alone. */
  take(workspace: string | null, brief: string): T | undefined;
}

export function handoffSlot<T>(): HandoffSlot<T> {
  const entries = new Map<string, { brief: string; value: T }>();
  return {
    store(workspace, brief, value) {
      entries.set(workspace ?? "", { brief: brief.trim(), value });
    },
    take(workspace, brief) {
      const key = workspace ?? "";
      const entry = entries.get(key);
      if (!entry || entry.brief !== brief.trim()) return undefined;
      entries.delete(key);
      return entry.value;
    },
  };
}

export const briefHandoff = {
  items: handoffSlot<ContextItem[]>(),
  plan: handoffSlot<TaskPlan>(),
  spec: handoffSlot<FeatureSpecRequest>(),
};
