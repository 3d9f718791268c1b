import { AuthError, messageFromBody } from "../core/problem";
import { authHeaders, clearSession, setAccessToken, setActiveWorkspace } from "../core/session";

// Sign-in calls go to the page's own origin, by relative address, without the request road.

interface CallOptions {
  method: "GET" | "POST" | "PATCH";
  body?: unknown;
  withSession?: boolean;
}

async function authCall(path: string, { method, body, withSession }: CallOptions): Promise<unknown> {
  const headers = new Headers();
  if (body !== undefined) headers.set("Content-Type", "application/json");
  if (withSession) for (const [name, value] of authHeaders()) headers.set(name, value);
  const response = await fetch(path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await response.text();
  let parsed: unknown = undefined;
  if (text !== "") {
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = undefined;
    }
  }
  if (!response.ok) throw new AuthError(response.status, messageFromBody(parsed, response.status));
  return parsed ?? {};
}

export interface SignInResult {
  sub: string;
  newUser: boolean;
}

/** Takes a sign-in answer: a non-empty token is required before the session changes. */
function acceptSignIn(answer: unknown, status: number): SignInResult {
  const rec = (answer && typeof answer === "object" ? answer : {}) as Record<string, unknown>;
  const token = rec.access_token;
  if (typeof token !== "string" || token === "") throw new AuthError(status, "The sign-in answer carried no access token.");
  setAccessToken(token);
  setActiveWorkspace("new");
  return { sub: typeof rec.sub === "string" ? rec.sub : "", newUser: rec.newUser === true };
}

export async function requestCode(email: string): Promise<void> {
  await authCall("/auth/request-code", { method: "POST", body: { email } });
}

export async function resendCode(email: string): Promise<void> {
  await authCall("/auth/resend-code", { method: "POST", body: { email } });
}

export async function verifyCode(email: string, code: string): Promise<SignInResult> {
  return acceptSignIn(await authCall("/auth/verify-code", { method: "POST", body: { email, code } }), 200);
}

/** Completes a pending identity-provider sign-in; null when none is pending. */
export async function completeProviderSignIn(): Promise<SignInResult | null> {
  let answer: unknown;
  try {
    answer = await authCall("/auth/oidc/session", { method: "GET", withSession: true });
  } catch (error) {
    if (error instanceof AuthError && error.status === 401) return null;
    throw error;
  }
  return acceptSignIn(answer, 200);
}

export interface Profile {
  sub?: string;
  email?: string;
  firstName?: string;
  lastName?: string;
  [more: string]: unknown;
}

export async function fetchMe(): Promise<Profile> {
  return (await authCall("/auth/me", { method: "GET", withSession: true })) as Profile;
}

/** Changes the signed-in user's name; answers the updated profile. */
export async function updateProfile(firstName: string, lastName: string): Promise<Profile> {
  return (await authCall("/auth/me", { method: "PATCH", body: { firstName, lastName }, withSession: true })) as Profile;
}

/** Logs out (failures ignored), forgets the session and starts the interface afresh at the welcome screen. */
export async function signOut(): Promise<void> {
  try {
    await authCall("/auth/logout", { method: "POST", withSession: true });
  } catch {
    // The local sign-out happens regardless.
  }
  clearSession();
  window.location.assign("/welcome");
}
