import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router";
import { CacheProvider } from "../core/CacheProvider";
import { clearSession, getSession, setAccessToken, setActiveWorkspace } from "../core/session";
import { WorkspaceDrawer } from "./WorkspaceDrawer";

let answer: () => Response;
let created: () => Response;
const asked: Request[] = [];

beforeEach(() => {
  asked.length = 0;
  created = () => Response.json({ workspace_id: "ws_new", name: "Client X", role: "owner" }, { status: 201 });
  setAccessToken("token");
  setActiveWorkspace("ws_me");
  answer = () =>
    Response.json({
      workspaces: [
        { workspace_id: "ws_me", name: "Personal workspace", role: "owner" },
        { workspace_id: "ws_demo", name: "Halcyr Demo", role: "member" },
      ],
    });
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const request = new Request(input, init);
    asked.push(request);
    if (new URL(request.url).pathname.endsWith("/logo")) return new Response(null, { status: 404 });
    if (request.method === "POST") return created();
    return answer();
  }));
});
afterEach(() => {
  cleanup();
  clearSession();
  vi.unstubAllGlobals();
});

function open() {
  const onClose = vi.fn();
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={["/"]}>
        <Routes>
          <Route
            path="/"
            element={
              <>
                <button>Workspaces</button>
                <WorkspaceDrawer onClose={onClose} />
              </>
            }
          />
          <Route path="/workspace/settings" element={<p>settings screen</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return { onClose, view };
}

describe("WorkspaceDrawer", () => {
  it("lists the workspaces with initials, marks the active one and keeps the focus inside", async () => {
    open();
    // The first render pays for loading the drawer's modules; on a busy machine that takes a while.
    const mine = await screen.findByRole("button", { name: "Personal workspace · owner" }, { timeout: 5000 });
    const demo = screen.getByRole("button", { name: "Halcyr Demo · member" });
    expect(mine).toHaveTextContent("PW");
    expect(mine).toHaveAttribute("title", "Personal workspace · owner");
    expect(mine).toHaveAttribute("aria-current", "true");
    expect(demo).toHaveTextContent("HD");
    expect(demo).not.toHaveAttribute("aria-current");
    expect(screen.getByRole("dialog", { name: "Workspaces" })).toContainElement(document.activeElement as HTMLElement);
    expect(asked[0].url).toMatch(/\/v1\/workspaces$/);
    expect(asked[0].headers.get("X-Halcyr-Workspace")).toBe("ws_me");
  });

  it("switches to the chosen workspace and closes", async () => {
    const { onClose } = open();
    fireEvent.click(await screen.findByRole("button", { name: "Halcyr Demo · member" }));
    expect(getSession().activeWorkspaceId).toBe("ws_demo");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes without a switch when the active workspace is chosen", async () => {
    const { onClose } = open();
    const changes = vi.fn();
    const { subscribeSession } = await import("../core/session");
    const stop = subscribeSession(changes);
    fireEvent.click(await screen.findByRole("button", { name: "Personal workspace · owner" }));
    stop();
    expect(changes).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes on Escape and on the scrim, not on a press inside the rail", async () => {
    const { onClose, view } = open();
    const rail = await screen.findByRole("dialog", { name: "Workspaces" });
    fireEvent.mouseDown(rail);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(view.container.querySelector(".ws-drawer")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a refusal", () => Response.json({ type: "about:blank", title: "Forbidden", status: 403, detail: "no" }, { status: 403 }), "workspaces list failed (403)"],
    ["an answer without a body", () => new Response(null, { status: 502 }), "workspaces list failed (502)"],
  ])("says so on %s, and a retry lists them", async (_, failure, message) => {
    const listed = answer;
    answer = failure;
    open();
    // A server failure is tried twice more (1 s, then 2 s later) before it is shown.
    expect(await screen.findByRole("alert", undefined, { timeout: 5000 })).toHaveTextContent(message);
    answer = listed;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByRole("button", { name: "Halcyr Demo · member" })).toBeInTheDocument();
  });

  it("says when the user has no workspace", async () => {
    answer = () => Response.json({});
    open();
    expect(await screen.findByText("No workspaces")).toBeInTheDocument();
  });

  it("opens the active workspace's settings from the gear, shown only when it is listed", async () => {
    const { onClose } = open();
    fireEvent.click(await screen.findByRole("button", { name: "Workspace settings" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByText("settings screen")).toBeInTheDocument();
    cleanup();
    setActiveWorkspace("ws_gone");
    open();
    await screen.findByRole("button", { name: "Halcyr Demo · member" });
    expect(screen.queryByRole("button", { name: "Workspace settings" })).toBeNull();
    expect(screen.getByRole("button", { name: "New workspace" })).toBeInTheDocument();
  });

  it("creates a workspace from the rail and makes it the active one", async () => {
    const { onClose } = open();
    fireEvent.click(await screen.findByRole("button", { name: "New workspace" }));
    const dialog = screen.getByRole("dialog", { name: "Create workspace" });
    const create = screen.getByRole("button", { name: "Create workspace" });
    expect(create).toBeDisabled();
    fireEvent.change(screen.getByPlaceholderText("Client X"), { target: { value: "   " } });
    expect(create).toBeDisabled();
    fireEvent.change(screen.getByPlaceholderText("Client X"), { target: { value: "  Client X " } });
    fireEvent.submit(dialog.querySelector("form")!);
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    const sent = asked.find((r) => r.method === "POST")!;
    expect(await sent.json()).toEqual({ name: "Client X" });
    expect(getSession().activeWorkspaceId).toBe("ws_new");
    const { toastStore } = await import("../shell/toast");
    expect(toastStore.get()).toBe("Created Client X — you're in it now");
  });

  it("lists a workspace created in one workspace in every other's drawer at once", async () => {
    const drawer = () =>
      render(
        <CacheProvider>
          <MemoryRouter>
            <WorkspaceDrawer onClose={() => undefined} />
          </MemoryRouter>
        </CacheProvider>,
      );
    drawer();
    fireEvent.click(await screen.findByRole("button", { name: "Halcyr Demo · member" }, { timeout: 5000 }));
    cleanup();
    setActiveWorkspace("ws_me");
    drawer();
    fireEvent.click(await screen.findByRole("button", { name: "New workspace" }));
    answer = () =>
      Response.json({
        workspaces: [
          { workspace_id: "ws_me", name: "Personal workspace", role: "owner" },
          { workspace_id: "ws_demo", name: "Halcyr Demo", role: "member" },
          { workspace_id: "ws_new", name: "Client X", role: "owner" },
        ],
      });
    fireEvent.change(screen.getByPlaceholderText("Client X"), { target: { value: "Client X" } });
    fireEvent.click(screen.getByRole("button", { name: "Create workspace" }));
    await vi.waitFor(() => expect(getSession().activeWorkspaceId).toBe("ws_new"));
    cleanup();
    // Back in workspaces whose drawers listed the workspaces a moment before the new one existed.
    for (const id of ["ws_me", "ws_demo"]) {
      setActiveWorkspace(id);
      drawer();
      expect(await screen.findByRole("button", { name: "Client X · owner" })).toBeInTheDocument();
      cleanup();
    }
  });

  it("keeps the dialog open with the failure in place", async () => {
    created = () => new Response(null, { status: 500 });
    const { onClose } = open();
    fireEvent.click(await screen.findByRole("button", { name: "New workspace" }));
    fireEvent.change(screen.getByPlaceholderText("Client X"), { target: { value: "Client X" } });
    fireEvent.click(screen.getByRole("button", { name: "Create workspace" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("workspace create failed (500)");
    expect(onClose).not.toHaveBeenCalled();
    expect(getSession().activeWorkspaceId).toBe("ws_me");
  });
});
