import { expect, type APIRequestContext } from "@playwright/test";

// The devservice's test controls, as the end-to-end tests use them.

export async function resetService(request: APIRequestContext, seed: "demo" | "empty" = "demo"): Promise<void> {
  const res = await request.post("/_dev/reset", { data: { seed } });
  expect(res.ok(), `reset failed: ${res.status()}`).toBeTruthy();
}

/** The newest sign-in code mailed to `email`. */
export async function latestCode(request: APIRequestContext, email: string): Promise<string> {
  const res = await request.get(`/_dev/outbox?to=${encodeURIComponent(email)}`);
  expect(res.ok(), `outbox failed: ${res.status()}`).toBeTruthy();
  const { mails } = (await res.json()) as { mails: Array<{ code: string }> };
  expect(mails.length, `no code mailed to ${email}`).toBeGreaterThan(0);
  return mails[mails.length - 1].code;
}

export async function setBrainScenario(request: APIRequestContext, brain: string, overrides: Record<string, unknown> = {}): Promise<void> {
  const res = await request.post("/_dev/scenario", { data: { brain, overrides } });
  expect(res.ok(), `scenario ${brain} failed: ${res.status()}`).toBeTruthy();
}

export interface Fault {
  path: string;
  method?: string;
  status?: number;
  body?: "problem" | "empty" | "text" | "json";
  latency_ms?: number;
  retry_after?: string;
  drop?: boolean;
  times?: number;
}

export async function armFault(request: APIRequestContext, fault: Fault): Promise<void> {
  const res = await request.post("/_dev/faults", { data: fault });
  expect(res.status(), `arming a fault on ${fault.path}`).toBe(201);
}

export async function clearFaults(request: APIRequestContext): Promise<void> {
  await request.delete("/_dev/faults");
}

/** Signs an address in through the sign-in API alone; returns the token and the account's subject. */
export async function tokenFor(request: APIRequestContext, email: string): Promise<{ token: string; sub: string; newUser: boolean }> {
  const sent = await request.post("/auth/request-code", { data: { email } });
  expect(sent.status(), "request-code").toBe(202);
  const code = await latestCode(request, email);
  const res = await request.post("/auth/verify-code", { data: { email, code } });
  expect(res.ok(), `verify-code failed: ${res.status()}`).toBeTruthy();
  const body = (await res.json()) as { access_token: string; sub: string; newUser: boolean };
  return { token: body.access_token, sub: body.sub, newUser: body.newUser };
}
