import type { LayoutAnswer, LayoutRequest } from "./layered";

/**
 * Runs layered layouts in a background worker when the platform allows it, else in the page.
 * The engine loads on first use; a failed start is retried on the next request.
 *
 * The layout is deterministic, so answers are kept by request: the same graph drawn again (the
 * full view of an inline card, a card expanded and folded back, a redraw of the same source)
 * takes its answer at once instead of another layout, and a request equal to one still running
 * waits for that one. Answers are shared between callers and must not be changed.
 */

type Pending = { resolve: (a: LayoutAnswer) => void; reject: (e: Error) => void };

let worker: Worker | null = null;
let inPage: Promise<typeof import("./layered")> | null = null;
let nextId = 1;
const pending = new Map<number, Pending>();

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    const w = new Worker(new URL("./layout.worker.ts", import.meta.url), { type: "module" });
    w.onmessage = (event: MessageEvent<{ id: number; answer?: LayoutAnswer; error?: string }>) => {
      const p = pending.get(event.data.id);
      if (!p) return;
      pending.delete(event.data.id);
      if (event.data.answer) p.resolve(event.data.answer);
      else p.reject(new Error(event.data.error ?? "layout failed"));
    };
    w.onerror = () => {
      // The worker could not start or died: fail what waits and start afresh next time.
      for (const p of pending.values()) p.reject(new Error("layout worker failed"));
      pending.clear();
      if (worker === w) worker = null;
      w.terminate();
    };
    return w;
  } catch {
    return null;
  }
}

function pageEngine(): Promise<typeof import("./layered")> {
  inPage ??= import("./layered").catch((error: unknown) => {
    inPage = null;
    throw error;
  });
  return inPage;
}

const KEPT_ANSWERS = 16;
const answers = new Map<string, Promise<LayoutAnswer>>();

export function requestLayout(request: LayoutRequest): Promise<LayoutAnswer> {
  const key = JSON.stringify(request);
  const kept = answers.get(key);
  if (kept) {
    // Most recently used last: the oldest answer is the first to go.
    answers.delete(key);
    answers.set(key, kept);
    return kept;
  }
  const answer = layOut(request);
  answers.set(key, answer);
  if (answers.size > KEPT_ANSWERS) answers.delete(answers.keys().next().value!);
  // A failure is not kept: the next request for the same graph tries again.
  answer.catch(() => {
    if (answers.get(key) === answer) answers.delete(key);
  });
  return answer;
}

async function layOut(request: LayoutRequest): Promise<LayoutAnswer> {
  worker ??= startWorker();
  const w = worker;
  if (w) {
    const id = nextId++;
    return new Promise<LayoutAnswer>((resolve, reject) => {
      pending.set(id, { resolve, reject });
      w.postMessage({ id, request });
    });
  }
  return (await pageEngine()).runLayout(request);
}
