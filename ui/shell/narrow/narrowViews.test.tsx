import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, useLocation } from "react-router";
import { markOnboarded, USER_KEY } from "../../auth/userRecord";
import { reply } from "../../chat/testing/fakeService";
import { chatStore, service } from "../../chat/testing/liveStoreMock";
import { clearSession, getSession, setAccessToken, setActiveWorkspace } from "../../core/session";
import { profilePanelStore } from "../stores";

vi.mock("../../chat/liveChatStore", () => import("../../chat/testing/liveStoreMock"));
// The screens stand in for themselves: these tests are about the frame around them.
vi.mock("../../chat/HomeScreen", () => ({ default: () => <h1>Wide home</h1> }));
vi.mock("../../chat/NarrowHome", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../chat/NarrowHome")>()),
  NarrowHomeScreen: () => <h1>Narrow home</h1>,
}));
const { AppShell } = await import("../AppShell");

/** A media query list the test flips, as a window resize across 768 px would. */
function fakeWidth(narrow: boolean) {
  let matches = narrow;
  const listeners = new Set<() => void>();
  vi.stubGlobal("matchMedia", (query: string) => ({
    media: query,
    get matches() {
      return query.includes("767.98") ? matches : false;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  }));
  return (next: boolean) =>
    act(() => {
      matches = next;
      listeners.forEach((l) => l());
    });
}

const WORKSPACES = [
  { workspace_id: "ws_me", name: "Personal workspace", role: "owner" },
  { workspace_id: "ws_demo", name: "Halcyr Demo", role: "member" },
];

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function shellAt(path: string) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[path]}>
        <AppShell />
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const where = () => screen.getByTestId("where");
const touch = (el: Element, type: string, x: number, y: number) =>
  fireEvent[type as "touchStart"](el, { touches: type === "touchEnd" ? [] : [{ clientX: x, clientY: y }] });

beforeEach(() => {
  setAccessToken("token");
  setActiveWorkspace("ws_me");
  markOnboarded("u1");
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0) as unknown as number);
  vi.stubGlobal("cancelAnimationFrame", (id: number) => clearTimeout(id));
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => {
      const url = String(input instanceof Request ? input.url : input);
      if (url.endsWith("/v1/workspaces")) return Promise.resolve(reply({ workspaces: WORKSPACES }));
      if (url.endsWith("/v1/health")) return Promise.resolve(reply({ status: "ok", service: "halcyr" }));
      return new Promise<Response>(() => undefined);
    }),
  );
  chatStore.swapWorkspace(null, `ws_${Math.random()}`);
  service.on("GET /v1/chat/sessions", () =>
    reply({
      sessions: [
        { id: "a", title: "deploy failure", ts: Date.now() - 120_000 },
        { id: "b", title: "Roadmap", ts: Date.now() - 5_000 },
      ],
      memory: {},
      picture: null,
    }),
  );
  service.on("DELETE /v1/chat/sessions/b", () => reply({ ok: true }));
  void chatStore.hydrate();
});

afterEach(() => {
  cleanup();
  clearSession();
  localStorage.removeItem(USER_KEY);
  profilePanelStore.close();
  vi.unstubAllGlobals();
});

// Screens load lazily; on a busy machine the first import can take several seconds.
const SLOW = { timeout: 30_000 };

describe("the layout switch", SLOW, () => {
  it("draws the narrow frame below 768 px and follows the window across the line both ways", async () => {
    const setNarrow = fakeWidth(true);
    shellAt("/");
    expect(await screen.findByRole("heading", { name: "Narrow home" }, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Chats and navigation" })).toBeInTheDocument();
    expect(document.querySelector("[data-topbar]")).toBeNull();

    setNarrow(false);
    expect(await screen.findByRole("heading", { name: "Wide home" }, { timeout: 15_000 })).toBeInTheDocument();
    expect(document.querySelector("[data-topbar]")).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Chats and navigation" })).toBeNull();

    setNarrow(true);
    expect(await screen.findByRole("heading", { name: "Narrow home" }, { timeout: 15_000 })).toBeInTheDocument();
  });

  it("shows the wide layout when the media query is not available", async () => {
    vi.stubGlobal("matchMedia", undefined);
    shellAt("/");
    expect(await screen.findByRole("heading", { name: "Wide home" }, { timeout: 15_000 })).toBeInTheDocument();
  });

  it.each([
    ["/workspace/settings", "/account", "Account"],
    ["/providers", "/flow", null],
    ["/tasks/new", "/", null],
    ["/terminal", "/terminal", "Terminal"],
  ])("narrow %s ends at %s", async (path, end, backTitle) => {
    fakeWidth(true);
    shellAt(path);
    await vi.waitFor(() => expect(where()).toHaveTextContent(new RegExp(`^${end}$`)));
    if (backTitle) {
      const header = (await screen.findByRole("button", { name: "Back" })).closest("header")!;
      expect(within(header as HTMLElement).getByRole("heading", { name: backTitle })).toBeInTheDocument();
    }
  });

  it("sends a user who has not finished onboarding to the welcome screen from the narrow home", async () => {
    fakeWidth(true);
    localStorage.removeItem(USER_KEY);
    shellAt("/");
    await vi.waitFor(() => expect(where()).toHaveTextContent(/^\/welcome$/));
  });
});

describe("the narrow frame", SLOW, () => {
  async function openedByEdgeSwipe() {
    fakeWidth(true);
    shellAt("/");
    await screen.findByRole("heading", { name: "Narrow home" }, { timeout: 15_000 });
    const shell = document.querySelector("[data-narrow-shell]")!;
    touch(shell, "touchStart", 20, 400);
    touch(shell, "touchMove", 80, 410);
    touch(shell, "touchEnd", 80, 410);
    return screen.findByRole("dialog", { name: "Navigation" });
  }

  it("does not open the drawer for a swipe that starts away from the edge or runs steeply", async () => {
    fakeWidth(true);
    shellAt("/");
    await screen.findByRole("heading", { name: "Narrow home" }, { timeout: 15_000 });
    const shell = document.querySelector("[data-narrow-shell]")!;
    for (const [sx, nx, ny] of [
      [30, 120, 400],
      [10, 70, 450],
    ]) {
      touch(shell, "touchStart", sx, 400);
      touch(shell, "touchMove", nx, ny);
      touch(shell, "touchEnd", nx, ny);
    }
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(screen.queryByRole("dialog", { name: "Navigation" })).toBeNull();
  });

  it("opens the drawer by an edge swipe, slides it in, and closes it by a left swipe", async () => {
    const drawer = await openedByEdgeSwipe();
    await vi.waitFor(() => expect(drawer.closest(".nav-drawer")).toHaveClass("nav-drawer--open"));
    expect(drawer.contains(document.activeElement)).toBe(true);
    touch(drawer, "touchStart", 300, 400);
    touch(drawer, "touchMove", 240, 405);
    expect(screen.queryByRole("dialog", { name: "Navigation" })).toBeNull();
  });

  it("searches the chats, deletes one without asking, and closes on Escape", async () => {
    const drawer = await openedByEdgeSwipe();
    const rows = () => within(drawer).queryAllByRole("listitem").filter((li) => li.classList.contains("chat-row"));
    await vi.waitFor(() => expect(rows().map((r) => r.querySelector(".chat-row__title")!.textContent)).toEqual(["Roadmap", "deploy failure"]));
    expect(rows().map((r) => r.querySelector(".chat-row__age")!.textContent)).toEqual(["now", "2m"]);
    const search = within(drawer).getByRole("searchbox", { name: "Search chats" });
    fireEvent.change(search, { target: { value: "  DEPLOY " } });
    expect(rows().map((r) => r.querySelector(".chat-row__title")!.textContent)).toEqual(["deploy failure"]);
    fireEvent.change(search, { target: { value: "nothing like it" } });
    expect(within(drawer).getByText("no matches")).toBeInTheDocument();
    fireEvent.change(search, { target: { value: "" } });
    expect(within(drawer).getByRole("button", { name: "2 chats" })).toBeInTheDocument();

    fireEvent.click(within(drawer).getByRole("button", { name: "Delete chat Roadmap" }));
    await vi.waitFor(() => expect(rows()).toHaveLength(1));
    expect(service.callsTo("DELETE /v1/chat/sessions/b")).toHaveLength(1);

    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Navigation" })).toBeNull();
  });

  it("switches workspace from a chip and stays open on the new workspace", async () => {
    const drawer = await openedByEdgeSwipe();
    const demo = await within(drawer).findByRole("button", { name: "Halcyr Demo" });
    expect(within(drawer).getByRole("button", { name: "Personal workspace" })).toHaveAttribute("aria-current", "true");
    fireEvent.click(demo);
    expect(getSession().activeWorkspaceId).toBe("ws_demo");
    expect(screen.getByRole("dialog", { name: "Navigation" })).toBeInTheDocument();
    expect(within(screen.getByRole("dialog", { name: "Navigation" })).getByRole("button", { name: "Halcyr Demo" })).toHaveAttribute("aria-current", "true");
  });

  it("goes to a screen from the shortcuts, closing the drawer", async () => {
    const drawer = await openedByEdgeSwipe();
    fireEvent.click(within(drawer).getByRole("button", { name: "Terminal" }));
    // The terminal screen is loaded on demand: the move completes once it has arrived.
    await vi.waitFor(() => expect(where()).toHaveTextContent(/^\/terminal$/), { timeout: 15_000 });
    expect(screen.queryByRole("dialog", { name: "Navigation" })).toBeNull();
  });

  it("fits the frame to the visual viewport while the on-screen keyboard is up", async () => {
    fakeWidth(true);
    const viewport = Object.assign(new EventTarget(), { height: window.innerHeight, offsetTop: 0 });
    vi.stubGlobal("visualViewport", viewport);
    const scrollTo = vi.fn();
    vi.stubGlobal("scrollTo", scrollTo);
    shellAt("/");
    await screen.findByRole("heading", { name: "Narrow home" }, { timeout: 15_000 });
    const shell = document.querySelector<HTMLElement>("[data-narrow-shell]")!;
    expect(shell.style.height).toBe("");

    act(() => {
      Object.assign(viewport, { height: 400, offsetTop: 30 });
      viewport.dispatchEvent(new Event("resize"));
    });
    expect(shell.style.height).toBe("400px");
    expect(shell.style.top).toBe("30px");
    expect(shell.dataset.keyboard).toBe("true");
    expect(scrollTo).toHaveBeenCalledWith(0, 0);

    act(() => {
      Object.assign(viewport, { height: window.innerHeight, offsetTop: 0 });
      viewport.dispatchEvent(new Event("scroll"));
    });
    expect(shell.style.height).toBe("");
    expect(shell.dataset.keyboard).toBeUndefined();
  });
});

describe("the account screen", SLOW, () => {
  it("shows the trimmed name, initials and figures, and opens settings and memory", async () => {
    fakeWidth(true);
    localStorage.setItem(USER_KEY, JSON.stringify({ sub: "u1", email: "ada@x.io", name: "  ada lovelace ", onboarded: true }));
    shellAt("/account");
    expect(await screen.findByText("ada lovelace", {}, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.getByText("AL")).toBeInTheDocument();
    expect(screen.getByText("ada@x.io")).toBeInTheDocument();
    const figure = (label: string) => screen.getByText(label, { selector: "dt" }).nextElementSibling!.textContent;
    await vi.waitFor(() => expect(figure("workspaces")).toBe("2"));
    expect(figure("agents")).toBe("—");
    await vi.waitFor(() => expect(figure("chats")).toBe("2"));
    const current = screen.getByText("current").closest("button")!;
    expect(current).toHaveTextContent("Personal workspace");

    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(profilePanelStore.get()).toEqual({ open: true, tab: "settings" });
    // The memory screen loads lazily; the address changes once it is there.
    fireEvent.click(screen.getByRole("button", { name: /^Memory/ }));
    await vi.waitFor(() => expect(where()).toHaveTextContent(/^\/memory$/), { timeout: 15_000 });
  });
});
