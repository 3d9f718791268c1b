// Steps shared by the run end-to-end tests: starting runs through the API, the simulator's
// controls, and reading what the service holds for a run.
import { expect, type APIRequestContext, type Page } from "@playwright/test";
import { RunEventDecoder, type RunEvent } from "../runs/events";
import type { TraceStep } from "../runs/records";

export interface Signed {
  token: string;
  workspace: string;
}

/** The signed-in page's token and the workspace it settled on. */
export async function sessionOf(page: Page): Promise<Signed> {
  const auth = await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth") ?? "{}") as { accessToken: string; activeWorkspaceId: string });
  return { token: auth.accessToken, workspace: auth.activeWorkspaceId };
}

const headers = (s: Signed) => ({ Authorization: `Bearer ${s.token}`, "X-Halcyr-Workspace": s.workspace });

export const STAGES = [
  { title: "Intake", agent_id: "personal-secretary", brief: "Triage the request." },
  { title: "Design", agent_id: "briefwarden", brief: "Write the design." },
  { title: "Implement", agent_id: "frontend-engineer", brief: "Make the change." },
  { title: "Review", agent_id: "go-code-reviewer", brief: "Review the change." },
];

/** Starts a run of the four stages; `gate` puts an approval on "Implement". */
export async function startRun(request: APIRequestContext, s: Signed, options: { gate?: string; task?: string } = {}): Promise<string> {
  const stages = STAGES.map((st) => (st.title === "Implement" && options.gate ? { ...st, gate: options.gate } : st));
  const res = await request.post("/v1/runs", {
    headers: { ...headers(s), "Idempotency-Key": `e2e-${Date.now()}-${Math.random()}` },
    data: { task: options.task ?? "Check the runs handlers against the contract", domain: "default", objective: { mode: "balanced", constraints: [] }, stages },
  });
  expect(res.status(), "create run").toBe(201);
  return ((await res.json()) as { run_id: string }).run_id;
}

export async function runControls(request: APIRequestContext, controls: Record<string, unknown>): Promise<void> {
  const res = await request.post("/_dev/runs", { data: controls });
  expect(res.ok(), `run controls: ${res.status()}`).toBeTruthy();
}

export const DEFAULT_CONTROLS = { step_ms: 400, keepalive_ms: 15000, drop_after_events: null, split: false, repeat_ids: false, noise: false };

export async function dropStreams(request: APIRequestContext, runId: string): Promise<void> {
  const res = await request.post(`/_dev/runs/${encodeURIComponent(runId)}/drop`);
  expect(res.ok(), `drop: ${res.status()}`).toBeTruthy();
}

export async function runRecord(request: APIRequestContext, s: Signed, runId: string): Promise<{ status: string }> {
  const res = await request.get(`/v1/runs/${encodeURIComponent(runId)}`, { headers: headers(s) });
  expect(res.ok()).toBeTruthy();
  return res.json();
}

/** Approves the gate the run waits at, once it waits there. */
export async function approveGate(request: APIRequestContext, s: Signed, runId: string): Promise<void> {
  let nodeId = "";
  await expect
    .poll(async () => {
      const res = await request.get(`/v1/runs/${encodeURIComponent(runId)}`, { headers: headers(s) });
      const record = (await res.json()) as { approvals?: Array<{ node_id: string }> };
      nodeId = record.approvals?.[0]?.node_id ?? "";
      return nodeId;
    }, { timeout: 60_000 })
    .not.toBe("");
  const res = await request.post(`/v1/runs/${encodeURIComponent(runId)}/approvals/${encodeURIComponent(nodeId)}`, {
    headers: headers(s),
    data: { decision: "approve", reason: "" },
  });
  expect(res.ok(), `approve: ${res.status()}`).toBeTruthy();
}

export async function runTrace(request: APIRequestContext, s: Signed, runId: string): Promise<{ steps: TraceStep[] }> {
  const res = await request.get(`/v1/runs/${encodeURIComponent(runId)}/trace`, { headers: headers(s) });
  expect(res.ok()).toBeTruthy();
  return res.json();
}

/** Every event the service holds for a final run, read once from the start. */
export async function allEvents(request: APIRequestContext, s: Signed, runId: string): Promise<RunEvent[]> {
  const res = await request.get(`/v1/runs/${encodeURIComponent(runId)}/events`, { headers: { ...headers(s), Accept: "text/event-stream" } });
  expect(res.ok()).toBeTruthy();
  const decoder = new RunEventDecoder();
  return [...decoder.push(new Uint8Array(await res.body())), ...decoder.end()];
}

export const consolePane = (page: Page) => page.getByTestId("transcript-pane");
export const statusPill = (page: Page) => page.locator(".status-pill");
export const connState = (page: Page) => page.locator("[data-conn]");
