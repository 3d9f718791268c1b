// A scripted service for the chat store's tests: answers by "METHOD path", records every call.
export interface Call {
  method: string;
  path: string;
  body: Record<string, unknown> | null;
  raw: string;
}

type Answer = Response | Promise<Response> | (() => Response | Promise<Response>);

export function reply(body: unknown, status = 200): Response {
  return new Response(body === undefined ? null : JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

export interface Deferred {
  promise: Promise<Response>;
  resolve(res: Response): void;
  reject(error: unknown): void;
}

export function deferred(): Deferred {
  let resolve!: (r: Response) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<Response>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function fakeService() {
  const calls: Call[] = [];
  const queues = new Map<string, Answer[]>();
  return {
    calls,
    /** Sets the answers of a route, in order; the last one repeats. */
    on(key: string, ...answers: Answer[]) {
      queues.set(key, answers);
    },
    callsTo(key: string): Call[] {
      return calls.filter((c) => `${c.method} ${c.path}` === key);
    },
    request: async (path: string, init: RequestInit): Promise<Response> => {
      const method = init.method ?? "GET";
      const raw = typeof init.body === "string" ? init.body : "";
      calls.push({ method, path, raw, body: raw ? (JSON.parse(raw) as Record<string, unknown>) : null });
      const queue = queues.get(`${method} ${path}`);
      if (!queue || queue.length === 0) return reply({ detail: `unscripted ${method} ${path}` }, 599);
      const answer = queue.length > 1 ? queue.shift()! : queue[0];
      return typeof answer === "function" ? answer() : answer;
    },
  };
}

/** Lets every settled promise run its continuations. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
}

export function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, String(v)),
  };
}
