import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, useLocation } from "react-router";
import { clearSession, setAccessToken, setActiveWorkspace } from "../core/session";
import { reply } from "./testing/fakeService";
import { chatStore, service } from "./testing/liveStoreMock";

vi.mock("./liveChatStore", () => import("./testing/liveStoreMock"));
const { NarrowHomeScreen } = await import("./NarrowHome");

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function renderHome(runs: { id: string; status: string }[]) {
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => {
      const url = String(input instanceof Request ? input.url : input);
      if (url.includes("/v1/runs?")) return Promise.resolve(reply({ runs: runs.map((r) => ({ flow_title: "f", step_done: 0, step_total: 1, ...r })), next_cursor: "" }));
      return new Promise<Response>(() => undefined);
    }),
  );
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <MemoryRouter>
        <NarrowHomeScreen />
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  setAccessToken("token");
  setActiveWorkspace("ws_me");
  chatStore.swapWorkspace(null, `ws_${Math.random()}`);
  service.on("GET /v1/chat/sessions", () => reply({ sessions: [], memory: {}, picture: null }));
});

afterEach(() => {
  cleanup();
  clearSession();
  vi.unstubAllGlobals();
});

describe("the narrow greeting", { timeout: 30_000 }, () => {
  it("links the running runs to the live runs screen", async () => {
    renderHome([
      { id: "r1", status: "running" },
      { id: "r2", status: "running" },
      { id: "r3", status: "done" },
    ]);
    fireEvent.click(await screen.findByRole("button", { name: "2 tasks running · view" }, { timeout: 10_000 }));
    expect(screen.getByTestId("where")).toHaveTextContent(/^\/flow$/);
  });

  it("shows no link while nothing runs", async () => {
    renderHome([{ id: "r3", status: "failed" }]);
    await vi.waitFor(() => expect(vi.mocked(fetch)).toHaveBeenCalled());
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByRole("button", { name: /running · view/ })).toBeNull();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(/^Good (night|morning|afternoon|evening)$/);
  });
});
