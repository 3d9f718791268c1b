import { lazy, StrictMode, Suspense } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { clearSession, getSession } from "../core/session";
import { SESSION_EXPIRED_KEY } from "../core/session";
import { WelcomeScreen } from "./WelcomeScreen";

interface Call {
  path: string;
  body: unknown;
}

let calls: Call[];
let verifyAnswer: () => Response;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  // Testing Library drains pending work with a zero timeout and advances it only for a "jest" clock.
  vi.stubGlobal("jest", { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
  localStorage.clear();
  sessionStorage.clear();
  clearSession();
  calls = [];
  verifyAnswer = () => new Response(JSON.stringify({ access_token: "tok", sub: "u1", newUser: false }), { status: 200 });
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const path = String(input);
    calls.push({ path, body: init?.body ? JSON.parse(String(init.body)) : undefined });
    if (path === "/auth/verify-code") return verifyAnswer();
    if (path === "/auth/me" && !init?.body) return new Response(JSON.stringify({ sub: "u5", email: "ada@halcyr.dev", firstName: "Ada", lastName: "Lovelace" }));
    return new Response(JSON.stringify({ sent: true, expires_in: 600 }), { status: 202 });
  }));
  // The backdrop draws on a canvas, which the test DOM does not have.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function renderWelcome(state: unknown = null) {
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  // Strict mode runs effects twice: one-shot reads must still happen once.
  render(
    <StrictMode>
      <MemoryRouter initialEntries={[{ pathname: "/welcome", state }]}>
        <Routes>
          <Route path="/welcome" element={<WelcomeScreen />} />
          <Route path="/" element={<p>home screen</p>} />
        </Routes>
      </MemoryRouter>
    </StrictMode>,
  );
  return user;
}

async function toCodeStep(user: ReturnType<typeof userEvent.setup>) {
  const field = screen.getByLabelText("Work email");
  expect(field).toHaveFocus();
  await user.type(field, "  ada@halcyr.dev {Enter}");
  expect(await screen.findByRole("heading", { name: "Check your inbox" })).toBeInTheDocument();
}

const boxes = () => screen.getAllByRole("textbox", { name: /^Digit \d$/ }) as HTMLInputElement[];

describe("welcome screen", () => {
  it("keeps the button disabled until the address is valid", async () => {
    const user = renderWelcome();
    const button = screen.getByRole("button", { name: "Continue with email" });
    expect(button).toBeDisabled();
    await user.type(screen.getByLabelText("Work email"), "ada@halcyr");
    expect(button).toBeDisabled();
    await user.type(screen.getByLabelText("Work email"), ".dev");
    expect(button).toBeEnabled();
  });

  it("shows the expiry note once", () => {
    sessionStorage.setItem(SESSION_EXPIRED_KEY, "1");
    renderWelcome();
    expect(screen.getByText("Your session expired — sign in again to continue.")).toBeInTheDocument();
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBeNull();
  });

  it("keeps the expiry note when its first render is thrown away", async () => {
    sessionStorage.setItem(SESSION_EXPIRED_KEY, "1");
    // A sibling that suspends on the first pass makes React discard the screen's first mount.
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const Gate = lazy(() => gate.then(() => ({ default: () => null })));
    render(
      <MemoryRouter initialEntries={["/welcome"]}>
        <Suspense fallback={<p>loading</p>}>
          <WelcomeScreen />
          <Gate />
        </Suspense>
      </MemoryRouter>,
    );
    expect(screen.getByText("loading")).toBeInTheDocument();
    await act(async () => release());
    expect(screen.getByText("Your session expired — sign in again to continue.")).toBeInTheDocument();
    expect(sessionStorage.getItem(SESSION_EXPIRED_KEY)).toBeNull();
  });

  it("pasting a labelled code fills the boxes and signs a known user in after the pause", async () => {
    const user = renderWelcome();
    await toCodeStep(user);
    expect(calls[0]).toEqual({ path: "/auth/request-code", body: { email: "ada@halcyr.dev" } });
    expect(boxes()[0]).toHaveFocus();
    fireEvent.paste(boxes()[2], { clipboardData: { getData: () => "Code: 12-34-56" } });
    await act(async () => {});
    expect(calls[1]).toEqual({ path: "/auth/verify-code", body: { email: "ada@halcyr.dev", code: "123456" } });
    expect(getSession()).toEqual({ accessToken: "tok", activeWorkspaceId: "new" });
    expect(screen.getByRole("heading", { name: "Verifying…" })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(900));
    expect(screen.getByRole("heading", { name: "Verified" })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(800));
    expect(screen.getByText("home screen")).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem("halcyr_user")!)).toMatchObject({ sub: "u1", email: "ada@halcyr.dev", onboarded: true });
  });

  it("one-time-code autofill into the first box fills all six", async () => {
    const user = renderWelcome();
    await toCodeStep(user);
    fireEvent.change(boxes()[0], { target: { value: "654321" } });
    await act(async () => {});
    expect(calls[1].body).toEqual({ email: "ada@halcyr.dev", code: "654321" });
  });

  it("typing moves along, letters are dropped, and backspace in an empty box steps back", async () => {
    const user = renderWelcome();
    await toCodeStep(user);
    await user.keyboard("1x");
    expect(boxes()[1]).toHaveFocus();
    expect(boxes()[1].value).toBe("");
    await user.keyboard("{Backspace}");
    expect(boxes()[0]).toHaveFocus();
    expect(boxes().map((b) => b.value)).toEqual(["1", "", "", "", "", ""]);
  });

  it("a wrong code empties the boxes, shows the service's detail and refocuses the first box", async () => {
    verifyAnswer = () => new Response(JSON.stringify({ title: "Bad Request", status: 400, detail: "That code is wrong. 4 tries left." }), { status: 400 });
    const user = renderWelcome();
    await toCodeStep(user);
    await user.keyboard("999999");
    expect(await screen.findByRole("alert")).toHaveTextContent("That code is wrong. 4 tries left.");
    expect(boxes().every((b) => b.value === "")).toBe(true);
    expect(boxes()[0]).toHaveFocus();
    expect(getSession().accessToken).toBeNull();
  });

  it("a network failure on verify shows the general message", async () => {
    verifyAnswer = () => {
      throw new TypeError("Failed to fetch");
    };
    const user = renderWelcome();
    await toCodeStep(user);
    await user.keyboard("123456");
    expect(await screen.findByRole("alert")).toHaveTextContent("Something went wrong. Please try again.");
  });

  it("counts the resend down from 30 and restarts it after a resend", async () => {
    const user = renderWelcome();
    await toCodeStep(user);
    const resend = () => screen.getByRole("button", { name: /^Resend/ });
    expect(resend()).toHaveTextContent("Resend in 30s");
    expect(resend()).toBeDisabled();
    for (let i = 0; i < 29; i++) await act(async () => vi.advanceTimersByTime(1000));
    expect(resend()).toHaveTextContent("Resend in 1s");
    expect(resend()).toBeDisabled();
    await act(async () => vi.advanceTimersByTime(1000));
    expect(resend()).toHaveTextContent("Resend code");
    await user.click(resend());
    expect(resend()).toHaveTextContent("Resend in 30s");
    expect(calls.at(-1)).toEqual({ path: "/auth/resend-code", body: { email: "ada@halcyr.dev" } });
  });

  it("a failed code request shows its message under the field", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response(null, { status: 503 })));
    const user = renderWelcome();
    await user.type(screen.getByLabelText("Work email"), "ada@halcyr.dev{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not send a code. Check your connection and try again.");
  });

  it("takes a new user through onboarding and writes the profile", async () => {
    verifyAnswer = () => new Response(JSON.stringify({ access_token: "tok", sub: "u9", newUser: true }), { status: 200 });
    const user = renderWelcome();
    await toCodeStep(user);
    await user.keyboard("123456");
    await act(async () => vi.advanceTimersByTime(1700));
    const name = screen.getByLabelText("Your name");
    expect(name).toHaveFocus();
    const next = screen.getByRole("button", { name: "Continue" });
    await user.type(name, "Ada King Lovelace");
    expect(next).toBeDisabled();
    await user.click(screen.getByRole("radio", { name: /Lead \/ Architect/ }));
    await user.click(next);
    await user.click(screen.getByRole("button", { name: /Detect drift/ }));
    await user.click(screen.getByRole("button", { name: /Route work across models/ }));
    await user.click(screen.getByRole("button", { name: "Finish setup" }));
    await act(async () => {});
    expect(screen.getByRole("heading", { name: "You’re all set, Ada" })).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").map((li) => li.textContent)).toEqual(expect.arrayContaining(["drift-detection", "multi-model-orchestration"]));
    expect(JSON.parse(localStorage.getItem("halcyr_user")!)).toEqual({
      sub: "u9",
      email: "ada@halcyr.dev",
      name: "Ada King Lovelace",
      role: "lead",
      focus: ["drift", "route"],
      onboarded: true,
    });
    expect(calls.find((c) => c.path === "/auth/me")?.body).toEqual({ firstName: "Ada", lastName: "King Lovelace" });
  });

  it("entered from the provider callback, loads the profile once and hands over to onboarding", async () => {
    renderWelcome({ onboard: true });
    expect(screen.getByRole("heading", { name: "Verifying…" })).toBeInTheDocument();
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(1700));
    expect(screen.getByLabelText("Your name")).toHaveValue("Ada Lovelace");
    expect(calls.filter((c) => c.path === "/auth/me")).toHaveLength(1);
  });
});
