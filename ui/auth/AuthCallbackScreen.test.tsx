import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { clearSession, getSession, setAccessToken } from "../core/session";
import { AuthCallbackScreen } from "./AuthCallbackScreen";
import { readUserRecord } from "./userRecord";

let sessionCalls: number;
let answer: () => Response;

beforeEach(() => {
  localStorage.clear();
  clearSession();
  sessionCalls = 0;
  vi.stubGlobal("fetch", vi.fn(async () => {
    sessionCalls++;
    return answer();
  }));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Where() {
  const location = useLocation();
  return <p>at {location.pathname + (location.state?.onboard ? " onboarding" : "")}</p>;
}

function renderCallback() {
  render(
    <StrictMode>
      <MemoryRouter initialEntries={["/auth/callback"]}>
        <Routes>
          <Route path="/auth/callback" element={<AuthCallbackScreen />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </StrictMode>,
  );
}

describe("sign-in callback", () => {
  it.each([
    ["no pending sign-in", () => new Response(JSON.stringify({ title: "Unauthorized" }), { status: 401 }), "No active sign-in session was found. Please try again."],
    ["a failing service", () => new Response(JSON.stringify({ title: "Bad Gateway", detail: "The provider is down." }), { status: 502 }), "The provider is down."],
  ])("%s: asks once and shows the failure", async (_n, a, text) => {
    answer = a;
    renderCallback();
    expect(await screen.findByRole("heading", { name: "Sign-in failed" })).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(sessionCalls).toBe(1);
  });

  it("sends a new user to onboarding on the welcome screen", async () => {
    answer = () => new Response(JSON.stringify({ access_token: "tok", sub: "u1", newUser: true }), { status: 200 });
    renderCallback();
    expect(await screen.findByText("at /welcome onboarding")).toBeInTheDocument();
    expect(sessionCalls).toBe(1);
    expect(getSession().accessToken).toBe("tok");
  });

  it("goes straight home when already signed in, marking the user onboarded", async () => {
    setAccessToken("held");
    answer = () => new Response(null, { status: 500 });
    renderCallback();
    expect(await screen.findByText("at /")).toBeInTheDocument();
    expect(sessionCalls).toBe(0);
    expect(readUserRecord()?.onboarded).toBe(true);
  });
});
