import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, useLocation, useParams } from "react-router";
import { clearSession, setAccessToken, setActiveWorkspace } from "../core/session";
import { markOnboarded, USER_KEY } from "../auth/userRecord";
import { profilePanelStore } from "./stores";
import { RoutedScreen } from "./RoutedScreen";

// The home screen stands in for itself: these tests are about where the shell goes.
vi.mock("../chat/HomeScreen", () => ({ default: () => <h1>Home screen</h1> }));
const { AppShell } = await import("./AppShell");

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function shellAt(path: string) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[path]}>
        <AppShell />
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const where = () => screen.getByTestId("where");

beforeEach(() => {
  setAccessToken("token");
  setActiveWorkspace("ws_me");
  // The service never answers: only the routing shows.
  vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>(() => undefined)));
});
afterEach(() => {
  cleanup();
  clearSession();
  localStorage.removeItem(USER_KEY);
  profilePanelStore.close();
  vi.unstubAllGlobals();
});

describe("the wide shell routes as its table says", () => {
  // What shows that the right screen is mounted: a placeholder's heading, or a real screen's own text.
  type Shows = string | { text: string } | null;
  it.each<[string, boolean, string, Shows]>([
    // path, onboarded, where it ends, what shows there
    ["/", true, "/", "Home screen"],
    ["/projects", true, "/projects", { text: "Loading projects…" }],
    ["/projects", false, "/projects", { text: "Loading projects…" }],
    ["/workspace/settings", true, "/workspace/settings", { text: "Loading workspace…" }],
    ["/models", true, "/models", { text: "Reading the model registry…" }],
    ["/providers", true, "/models", { text: "Reading the model registry…" }],
    ["/tasks/new", true, "/tasks/new", "What do you need done?"],
    ["/runs/r1", true, "/runs/r1", { text: "Loading run…" }],
    ["/runs/r1/timeline", true, "/runs/r1/timeline", { text: "Loading run…" }],
    ["/memory", true, "/", "Home screen"],
    ["/nowhere/at/all", true, "/", "Home screen"],
    ["/", false, "/welcome", null],
  ])("%s (onboarded %s) ends at %s", async (path, onboarded, end, shows) => {
    if (onboarded) markOnboarded("u1");
    shellAt(path);
    // Screens are loaded lazily; on a busy machine the first import can take a few seconds.
    const loaded = { timeout: 5000 };
    if (typeof shows === "string") expect(await screen.findByRole("heading", { level: 1, name: shows }, loaded)).toBeInTheDocument();
    else if (shows) expect(await screen.findByText(shows.text, {}, loaded)).toBeInTheDocument();
    expect(where()).toHaveTextContent(new RegExp(`^${end}$`));
    expect(profilePanelStore.get().open).toBe(false);
  });

  it.each([
    ["/account", "profile"],
    ["/settings", "settings"],
    ["/api-keys", "keys"],
  ])("%s opens the profile panel on %s and goes home", async (path, tab) => {
    markOnboarded("u1");
    shellAt(path);
    expect(await screen.findByRole("heading", { level: 1, name: "Home screen" })).toBeInTheDocument();
    expect(where()).toHaveTextContent(/^\/$/);
    expect(profilePanelStore.get()).toEqual({ open: true, tab });
  });
});

describe("RoutedScreen", () => {
  function RunId() {
    return <p>run {useParams().runId}</p>;
  }

  it("mounts a screen under its own path, so it reads its parameters", () => {
    render(
      <MemoryRouter initialEntries={["/runs/run%2F7"]}>
        <RoutedScreen routes={[{ path: "/runs/:runId", screen: RunId }, { path: "*", redirect: "/" }]} />
      </MemoryRouter>,
    );
    expect(screen.getByText("run run/7")).toBeInTheDocument();
  });
});
