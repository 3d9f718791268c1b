import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { clearSession, setAccessToken, setActiveWorkspace } from "../core/session";
import { HandoffPanel } from "./HandoffPanel";
import { INBOUND_POLL_MS, useInboundCount } from "../shell/profile";
import { InboundPanel } from "./InboundPanel";

const token = (claims: object) => `h.${btoa(JSON.stringify(claims)).replace(/=+$/, "")}.s`;

type Answer = (req: Request) => Response;
let answer: Answer;
const asked: Request[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  asked.length = 0;
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const req = new Request(input, init);
      asked.push(req);
      return answer(req);
    }),
  );
});
afterEach(() => {
  cleanup();
  clearSession();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const paths = () => asked.map((r) => `${r.method} ${new URL(r.url).pathname}`);

describe("without a readable principal or an active workspace", () => {
  it.each([
    ["no sub claim", token({ name: "x" }), "ws_demo"],
    ["a blank sub", token({ sub: "  " }), "ws_demo"],
    ["an unreadable token", "not-a-token", "ws_demo"],
    ["no workspace yet", token({ sub: "u_me" }), "new"],
  ])("%s: the inbound dialog and the count ask nothing", async (_, t, workspace) => {
    setAccessToken(t);
    setActiveWorkspace(workspace);
    answer = () => Response.json({ items: [], pending_count: 3 });
    const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    function Count() {
      return <output>{useInboundCount(true).count}</output>;
    }
    render(
      <QueryClientProvider client={cache}>
        <Count />
        <InboundPanel open onClose={() => {}} onChanged={() => {}} onPickUp={() => {}} />
      </QueryClientProvider>,
    );
    await settle(INBOUND_POLL_MS * 2);
    expect(screen.getByText("Inbound unavailable")).toBeInTheDocument();
    expect(document.querySelector("output")?.textContent).toBe("0");
    expect(asked).toEqual([]);
  });
});

describe("HandoffPanel", { timeout: 30_000 }, () => {
  const member = (sub: string, name: string) => ({ sub, display_name: name, email: `${sub}@example.com`, role: "member" });

  beforeEach(() => {
    setAccessToken(token({ sub: "u_me" }));
    setActiveWorkspace("ws_demo");
  });

  function serve(send: () => Response) {
    answer = (req) => {
      const path = new URL(req.url).pathname;
      if (path.endsWith("/members")) return Response.json({ members: [member("u_me", "Me Myself"), member("u/mate", "Mate Person")] });
      if (path === "/v1/handoff") return send();
      return new Response(null, { status: 404 });
    };
  }

  it("lists everyone but the operator, sends once, and refuses a second dispatch after delivery", async () => {
    serve(() => Response.json({ packet_id: "hp_1234567890abcdef", seed_body_sha256: "f".repeat(64), status: "pending" }, { status: 201 }));
    const onClose = vi.fn();
    render(<HandoffPanel open onClose={onClose} />);
    await settle();
    expect(paths()).toEqual(["GET /v1/workspaces/ws_demo/members"]);
    fireEvent.click(screen.getByRole("button", { name: /^Mate Person/ }));
    expect(screen.getByRole("list", { name: "People" }).textContent).not.toContain("Me Myself");
    fireEvent.click(screen.getByRole("button", { name: /^Mate Person.*mate@example\.com$/, pressed: true }));

    const brief = screen.getByRole("textbox", { name: "What to send" });
    fireEvent.change(brief, { target: { value: "Continue the port." } });
    fireEvent.keyDown(brief, { key: "Enter", ctrlKey: true });
    fireEvent.keyDown(brief, { key: "Enter", ctrlKey: true }); // a second press while dispatching
    await settle(950 + 560 + 480 + 680 + 880 + 780);
    const sends = asked.filter((r) => r.method === "POST");
    expect(sends).toHaveLength(1);
    const body = await sends[0].json();
    expect(body).toMatchObject({ sender_principal_id: "u_me", recipient_principal_id: "u/mate", workspace_id: "ws_demo" });
    expect(screen.getByText("Addressing to Mate Person · principal u/mate")).toBeInTheDocument();

    await settle(1950);
    expect(screen.getByText("Stored packet hp_12345... · checksum ffffffff....")).toBeInTheDocument();
    expect(screen.getByText("Sent to Mate Person")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Dispatch" })).toBeDisabled();
    fireEvent.keyDown(brief, { key: "Enter", ctrlKey: true });
    await settle(5000);
    expect(asked.filter((r) => r.method === "POST")).toHaveLength(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("after a refused delivery the operator may send again", async () => {
    let refuse = true;
    serve(() =>
      refuse
        ? Response.json({ type: "about:blank", title: "Unavailable", status: 503, detail: "ctx-handoff is down" }, { status: 503 })
        : Response.json({ packet_id: "hp_2", seed_body_sha256: "0".repeat(64), status: "pending" }, { status: 201 }),
    );
    render(<HandoffPanel open onClose={() => {}} />);
    await settle();
    const dispatch = screen.getByRole("button", { name: "Dispatch" });
    fireEvent.click(dispatch);
    await settle(6000);
    expect(screen.getByText("Delivery failed: ctx-handoff is down")).toBeInTheDocument();
    expect(screen.getByText("Not delivered")).toBeInTheDocument();
    expect(dispatch).toBeEnabled();
    refuse = false;
    fireEvent.click(dispatch);
    await settle(8000);
    expect(screen.getByText("Sent to Mate Person")).toBeInTheDocument();
    expect(asked.filter((r) => r.method === "POST")).toHaveLength(2);
  });
});
