import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { clearSession, getSession, setAccessToken, setActiveWorkspace } from "../core/session";
import { WorkspaceDrawer } from "./WorkspaceDrawer";

let answer: () => Response;
const asked: Request[] = [];

beforeEach(() => {
  asked.length = 0;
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
    asked.push(new Request(input, init));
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
      <button>Workspaces</button>
      <WorkspaceDrawer onClose={onClose} />
    </QueryClientProvider>,
  );
  return { onClose, view };
}

describe("WorkspaceDrawer", () => {
  it("lists the workspaces with initials, marks the active one and keeps the focus inside", async () => {
    open();
    const mine = await screen.findByRole("button", { name: "Personal workspace · owner" });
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
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    answer = listed;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByRole("button", { name: "Halcyr Demo · member" })).toBeInTheDocument();
  });

  it("says when the user has no workspace", async () => {
    answer = () => Response.json({});
    open();
    expect(await screen.findByText("No workspaces")).toBeInTheDocument();
  });
});
