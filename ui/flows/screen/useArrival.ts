// Arriving on the flow screen: open the flow the address names, or start a
// new flow from a brief (gathering context and planning it unless told not
// to), then clear the address.
import { useEffect, useRef } from "react";
import { useSearchParams } from "react-router";
import { briefHandoff } from "../../runs/launcher/briefHandoff";
import type { FeatureSpecRequest } from "../../runs/launcher/featureSpecRequest";
import { gatherContext, planTask, type ContextItem } from "../../runs/launcher/intakeApi";
import { contextSourceColour } from "../../runs/launcher/contextItems";
import { useFlow } from "../flowApi";
import type { FlowStore } from "../flowStore";
import { toFlowDoc } from "../graph/flowDoc";
import { applyFlow, loadFlow, newFlow, setAttach, setBrief, setTitle } from "../graph/flowState";
import { planToFlow } from "../graph/planToFlow";
import { ARRIVAL_PARAMS, arrivalScope, readArrival, titleFromTask } from "./arrival";
import type { RunScope } from "./runRequest";

export const PLANNING_MIN_MS = 2200;

/** State setters of the screen (stable across renders). */
export interface ArrivalHandlers {
  setScope(scope: RunScope | null): void;
  setSpec(spec: FeatureSpecRequest | null): void;
  setContextItems(items: ContextItem[]): void;
  setPlanning(planning: boolean): void;
  setOverviewHidden(hidden: boolean): void;
  setEditing(editing: boolean): void;
}

const taskNodeId = (store: FlowStore) => store.get().flow.nodes.find((n) => n.type === "task")?.id ?? "task";

/** Returns why the flow the address names could not be opened, if it could not. */
export function useArrival(store: FlowStore, workspace: string | null, on: ArrivalHandlers): string | null {
  const [params, setParams] = useSearchParams();
  const arrival = readArrival(params);
  const flowRecord = useFlow(arrival.flow);
  const handled = useRef<string | null>(null);
  // Planning outlives the address it came from (which is cleared at once) but
  // not the screen.
  const shown = useRef(true);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const clearParams = () =>
    setParams(
      (p) => {
        const next = new URLSearchParams(p);
        for (const name of ARRIVAL_PARAMS) next.delete(name);
        return next;
      },
      { replace: true },
    );

  // A saved flow, once its record is here.
  useEffect(() => {
    if (!arrival.flow || !flowRecord.data || flowRecord.data.flow_id !== arrival.flow) return;
    const h = on;
    h.setPlanning(false);
    store.update((s) => loadFlow(s, toFlowDoc(flowRecord.data), flowRecord.data.flow_id));
    const task = arrival.task?.trim();
    if (task) {
      store.update((s) => setBrief(s, taskNodeId(store), task));
      h.setSpec(briefHandoff.spec.take(workspace, task) ?? null);
    }
    const scope = arrivalScope(arrival);
    if (scope) h.setScope(scope);
    clearParams();
    // Runs once per arriving flow record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [arrival.flow, flowRecord.data]);

  // A brief without a flow: once per distinct brief.
  useEffect(() => {
    if (arrival.flow || arrival.task === null || handled.current === arrival.task) return;
    handled.current = arrival.task;
    const task = arrival.task.trim();
    const title = titleFromTask(task);
    const h = on;
    store.update((s) => setBrief(setTitle(newFlow(s), title), "task", task));
    h.setEditing(false);
    const scope = arrivalScope(arrival);
    if (scope) h.setScope(scope);
    const { gather, quiet, skipPlanning, epic, project } = arrival;
    clearParams();
    if (skipPlanning) return;

    const takenItems = briefHandoff.items.take(workspace, task);
    const takenPlan = briefHandoff.plan.take(workspace, task);
    h.setSpec(briefHandoff.spec.take(workspace, task) ?? null);
    const gathered: Promise<ContextItem[]> = !gather ? Promise.resolve([]) : takenItems ? Promise.resolve(takenItems) : gatherContext(task, { epic, project });
    const planned = takenPlan ? Promise.resolve(takenPlan) : planTask({ task });
    h.setContextItems([]);
    h.setPlanning(true);
    if (quiet) h.setOverviewHidden(true);
    const started = Date.now();
    void Promise.allSettled([gathered, planned]).then(([items, plan]) => {
      if (!shown.current) return;
      if (plan.status === "fulfilled") store.update((s) => applyFlow(s, planToFlow(plan.value.steps, title, task)));
      if (items.status === "fulfilled" && items.value.length > 0) {
        h.setContextItems(items.value);
        store.update((s) => setAttach(s, taskNodeId(store), items.value.map((i) => ({ c: contextSourceColour(i.kind), v: i.title }))));
      }
      if (quiet) {
        h.setPlanning(false);
        h.setOverviewHidden(false);
      } else {
        timer.current = setTimeout(() => h.setPlanning(false), Math.max(0, PLANNING_MIN_MS - (Date.now() - started)));
      }
    });
    // Runs once per brief.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [arrival.flow, arrival.task]);

  return arrival.flow && flowRecord.isError ? "This flow could not be opened — it may have been deleted." : null;
}
