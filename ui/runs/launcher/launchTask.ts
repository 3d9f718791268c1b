// What submitting a brief does: with a chosen flow, bind the brief to it; else
// gather context, plan the route and hand both to the flow screen. Every step
// first checks that this submission is still the current one.
import type { FeatureSpecRequest } from "./featureSpecRequest";
import type { ContextItem, SourceEvent, TaskPlan } from "./intakeApi";
import { addLine, assembledLine, finish, flowScreenUrl, planLines, reusedLine, sourceLine, type Overlay } from "./progress";

export interface LaunchInput {
  workspace: string | null;
  brief: string;
  flow: { id: string; title: string | null } | null;
  project: string;
  epic: string;
  items: ContextItem[];
  spec: FeatureSpecRequest;
}

export interface LaunchDeps {
  signal: AbortSignal;
  wait(ms: number, signal: AbortSignal): Promise<void>;
  gatherStream(task: string, scope: { epic: string; project: string }, onSource: (e: SourceEvent) => void, signal: AbortSignal): Promise<ContextItem[]>;
  plan(task: string, signal: AbortSignal): Promise<TaskPlan>;
  show(overlay: Overlay | null): void;
  handoff: {
    items(workspace: string | null, brief: string, items: ContextItem[]): void;
    plan(workspace: string | null, brief: string, plan: TaskPlan): void;
    spec(workspace: string | null, brief: string, spec: FeatureSpecRequest): void;
  };
  navigate(url: string): void;
}

export const isAbort = (e: unknown) => e instanceof DOMException && e.name === "AbortError";

/** A pause that ends early, with an AbortError, when the signal fires. */
export function abortableWait(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(new DOMException("aborted", "AbortError"));
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(new DOMException("aborted", "AbortError"));
    };
    signal.addEventListener("abort", stop, { once: true });
  });
}

export async function launchTask(input: LaunchInput, deps: LaunchDeps): Promise<void> {
  const { signal } = deps;
  const brief = input.brief.trim();
  let overlay: Overlay = { title: "", lines: [] };
  const show = (next: Overlay) => {
    signal.throwIfAborted();
    overlay = next;
    deps.show(overlay);
  };
  const line = (text: string, sub = false) => show(addLine(overlay, text, sub));
  const wait = (ms: number) => deps.wait(ms, signal);

  try {
    if (input.flow) {
      show({ title: `Loading “${input.flow.title || "flow"}”…`, lines: [] });
      line("Fetching the flow");
      await wait(320);
      line("Binding your task data");
      await wait(320);
      show(finish(overlay));
      await wait(200);
      if (brief) deps.handoff.spec(input.workspace, brief, input.spec);
      deps.navigate(flowScreenUrl(input.flow.id, brief, input.project, input.epic));
      return;
    }

    show({ title: "Assembling the route…", lines: [] });
    line("Reading the brief — extracting entities, paths & refs");
    await wait(280);
    let items = input.items;
    if (items.length > 0) {
      line(reusedLine(items.length));
    } else {
      line("Retrieving context — scoped vector base");
      try {
        items = await deps.gatherStream(brief, { epic: input.epic, project: input.project }, (e) => line(sourceLine(e), true), signal);
        line(assembledLine(items.length));
      } catch (e) {
        if (isAbort(e)) throw e;
        items = [];
        line("Context unavailable — proceeding on the brief");
      }
    }
    await wait(160);
    line("Classifying the task & planning the route");
    let plan: TaskPlan | null = null;
    try {
      plan = await deps.plan(brief, signal);
      for (const text of planLines(plan)) line(text, true);
    } catch (e) {
      if (isAbort(e)) throw e;
      line("Planner unavailable — Flow will route on arrival");
    }
    await wait(200);
    if (items.length > 0) deps.handoff.items(input.workspace, brief, items);
    if (plan) deps.handoff.plan(input.workspace, brief, plan);
    deps.handoff.spec(input.workspace, brief, input.spec);
    line("Opening the route");
    await wait(480);
    show(finish(overlay));
    deps.navigate(flowScreenUrl(null, brief, input.project, input.epic));
  } catch (e) {
    if (isAbort(e) || signal.aborted) return;
    deps.show(null);
  }
}
