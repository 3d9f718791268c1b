/// <reference lib="webworker" />
import ELK from "elkjs/lib/elk.bundled.js";
import { runLayout, type LayoutRequest } from "./layered";

// The bundled engine runs in this thread; it would install its own message handler, so ours replaces it.
const engine = new ELK();

self.onmessage = (event: MessageEvent<{ id: number; request: LayoutRequest }>) => {
  const { id, request } = event.data;
  runLayout(engine, request).then(
    (answer) => self.postMessage({ id, answer }),
    (error: unknown) => self.postMessage({ id, error: error instanceof Error ? error.message : String(error) }),
  );
};
