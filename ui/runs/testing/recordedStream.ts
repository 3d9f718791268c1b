// A recorded run event stream with the awkward parts a real service produces.

export const RECORDED_STREAM = [
  ": keep-alive\r\n\r\n",
  "retry: 3000\r\n",
  "id: 1\r\nevent: step.started\r\ndata: {\"step_id\":\"step-0\",\"action\":\"design\",\"action_label\":\"Design — draft\"}\r\n\r\n",
  "id: 2\nevent: step.output\ndata: {\"step_id\":\"step-0\",\ndata: \"delta\":\"héllo ✓ \"}\n\n",
  "event: step.output\nid: 3\ndata:{\"step_id\":\"step-0\",\"delta\":\"wörld\"}\n\n",
  "id: \nevent: step.output\ndata: {\"step_id\":\"step-0\",\"delta\":\"no id\"}\n\n",
  "id: 4\nevent: mystery\ndata: {}\n\n",
  "id: 5\nevent: step.output\ndata: {not json}\n\n",
  "id: x6\nevent: step.output\ndata: {\"step_id\":\"step-0\",\"delta\":\"bad id\"}\n\n",
  "id: 7\r\nevent: step.completed\r\ndata: {\"step_id\":\"step-0\",\"status\":\"ok\",\"latency_ms\":1200}\r\n\r\n",
  "id: 8\nevent: run.completed\ndata: {\"status\":\"completed\",\"final_quality_score\":0.9}",
].join("");

/** The events a correct reader accepts from the stream above: id, type, data. */
export const RECORDED_EVENTS = [
  { id: 1, type: "step.started", data: { step_id: "step-0", action: "design", action_label: "Design — draft" } },
  { id: 2, type: "step.output", data: { step_id: "step-0", delta: "héllo ✓ " } },
  { id: 3, type: "step.output", data: { step_id: "step-0", delta: "wörld" } },
  { id: 7, type: "step.completed", data: { step_id: "step-0", status: "ok", latency_ms: 1200 } },
  { id: 8, type: "run.completed", data: { status: "completed", final_quality_score: 0.9 } },
];
