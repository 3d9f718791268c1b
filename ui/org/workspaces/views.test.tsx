import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { clearSession, getSession, setAccessToken, setActiveWorkspace } from "../../core/session";
import { toastStore } from "../../shell/toast";
import { acceptInvite, previewInvite, removeMember, revokeInvite } from "./api";
import { InviteCard } from "./InviteCard";
import { MembersSection } from "./MembersSection";

type Handler = (request: Request) => Response | Promise<Response>;
let routes: Record<string, Handler>;
const asked: Request[] = [];

beforeEach(() => {
  asked.length = 0;
  routes = {};
  setAccessToken("h.eyJzdWIiOiJtZSJ9.s");
  setActiveWorkspace("ws_a");
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const request = new Request(input, init);
    asked.push(request);
    const handler = routes[`${request.method} ${new URL(request.url).pathname}`];
    return handler ? handler(request) : new Response(null, { status: 404 });
  }));
});
afterEach(() => {
  cleanup();
  clearSession();
  sessionStorage.clear();
  vi.unstubAllGlobals();
});

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function mount(node: React.ReactNode, path = "/") {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="*" element={node} />
        </Routes>
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

describe("every path segment stays one segment", () => {
  it.each([
    ["an invite token", () => previewInvite("../../v1/workspaces/ws_a?x#y"), "/v1/invites/..%2F..%2Fv1%2Fworkspaces%2Fws_a%3Fx%23y"],
    ["an accepted token", () => acceptInvite("a/accept"), "/v1/invites/a%2Faccept/accept"],
    ["a subject", () => removeMember("ws_a", "../logo"), "/v1/workspaces/ws_a/members/..%2Flogo"],
    ["an invite id", () => revokeInvite("ws/a", "inv?1"), "/v1/workspaces/ws%2Fa/invites/inv%3F1"],
  ])("encodes %s", async (_, call, path) => {
    await call().catch(() => undefined);
    expect(new URL(asked[0].url).pathname).toBe(path);
  });

  it("sends the invite calls with the token but without the workspace header", async () => {
    await previewInvite("t").catch(() => undefined);
    await removeMember("ws_a", "s").catch(() => undefined);
    expect(asked[0].headers.get("Authorization")).toBe("Bearer h.eyJzdWIiOiJtZSJ9.s");
    expect(asked[0].headers.has("X-Halcyr-Workspace")).toBe(false);
    expect(asked[1].headers.get("X-Halcyr-Workspace")).toBe("ws_a");
  });

  it.each([
    [403, "Only a workspace admin can remove members"],
    [500, "remove member failed (500)"],
  ])("names a %i failure as the operator reads it", async (status, message) => {
    routes["DELETE /v1/workspaces/ws_a/members/s"] = () => new Response(null, { status });
    await expect(removeMember("ws_a", "s")).rejects.toThrow(message);
  });
});

const preview = (over: Record<string, unknown> = {}) => () =>
  Response.json({ status: "pending", expired: false, workspace_id: "ws_b", workspace_name: "Client B", inviter_name: "Ines Marlow", role: "viewer", member_count: 1, ...over });

describe("the invite card", () => {
  it.each([
    ["expired even when pending", preview({ expired: true }), "Invite expired"],
    ["already used", preview({ status: "used" }), "Invite already used"],
  ])("says %s", async (_, answer, title) => {
    routes["GET /v1/invites/tok"] = answer;
    mount(<InviteCard token="tok" />);
    expect(await screen.findByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText("Ask a workspace admin for a fresh invite to Client B.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Join/ })).toBeNull();
  });

  it("says an unknown or malformed link is not found", async () => {
    mount(<InviteCard token="gone" />);
    expect(await screen.findByRole("heading", { name: "Invite not found" })).toBeInTheDocument();
    cleanup();
    mount(<InviteCard token={null} />);
    expect(screen.getByRole("heading", { name: "Invite not found" })).toBeInTheDocument();
  });

  it("joins as the signed-in user and makes the workspace active", async () => {
    routes["GET /v1/invites/tok"] = preview();
    routes["POST /v1/invites/tok/accept"] = () => Response.json({ workspace_id: "ws_b", role: "viewer" });
    mount(<InviteCard token="tok" />, "/join/tok");
    expect(await screen.findByText("1 member")).toBeInTheDocument();
    expect(screen.getByText("Ines Marlow").tagName).toBe("STRONG");
    fireEvent.click(screen.getByRole("button", { name: "Join Client B" }));
    await vi.waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent(/^\/$/));
    expect(getSession().activeWorkspaceId).toBe("ws_b");
  });

  it("shows a failed join in place", async () => {
    routes["GET /v1/invites/tok"] = preview();
    routes["POST /v1/invites/tok/accept"] = () => new Response(null, { status: 410 });
    mount(<InviteCard token="tok" />);
    fireEvent.click(await screen.findByRole("button", { name: "Join Client B" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("accept invite failed (410)");
    expect(getSession().activeWorkspaceId).toBe("ws_a");
  });

  it("signed out, keeps the token for this window and opens sign-in", async () => {
    clearSession();
    routes["GET /v1/invites/a%20b"] = preview({ inviter_name: "" });
    mount(<InviteCard token="a b" />);
    expect(await screen.findByText("A teammate")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Sign in to accept" }));
    expect(sessionStorage.getItem("halcyr_pending_invite")).toBe("a b");
    expect(screen.getByTestId("where")).toHaveTextContent("/welcome");
  });
});

const members = [
  { sub: "me", display_name: "Me Myself", email: "me@example.com", role: "admin" },
  { sub: "own", display_name: "Ines Marlow", email: "", role: "owner" },
  { sub: "mem", display_name: "", email: "p@example.com", role: "member" },
];

describe("members and invites", () => {
  beforeEach(() => {
    routes["GET /v1/workspaces/ws_a/members"] = () => Response.json({ members });
    routes["GET /v1/workspaces/ws_a/invites"] = () =>
      Response.json({ invites: [{ id: "inv_1", email: "", role: "member", invited_by: "Me Myself", expires_at: "2026-12-22T00:00:00Z" }] });
  });

  it("offers Remove only on members who are neither owners nor the signed-in user", async () => {
    mount(<MembersSection workspaceId="ws_a" isAdmin mySub="me" />);
    expect(await screen.findByText("mem · p@example.com")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: /^Remove / }).map((b) => b.getAttribute("aria-label"))).toEqual(["Remove mem"]);
    expect(screen.getByText("share link · member · by Me Myself · expires Dec 22")).toBeInTheDocument();
  });

  it("shows non-admins the members only, and never asks for invites", async () => {
    mount(<MembersSection workspaceId="ws_a" isAdmin={false} mySub="mem" />);
    expect(await screen.findByText("Ines Marlow")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Remove/ })).toBeNull();
    expect(screen.queryByRole("button", { name: "Add / invite" })).toBeNull();
    expect(screen.getByText("Only a workspace admin can invite or remove members.")).toBeInTheDocument();
    expect(asked.some((r) => r.url.endsWith("/invites"))).toBe(false);
  });

  it("adds a registered address at once and makes no invite", async () => {
    routes["POST /v1/workspaces/ws_a/members"] = () => Response.json({ added: true, sub: "new", role: "member", display_name: "New", email: "new@example.com" });
    mount(<MembersSection workspaceId="ws_a" isAdmin mySub="me" />);
    fireEvent.change(await screen.findByLabelText("Invite email"), { target: { value: " new@example.com " } });
    fireEvent.click(screen.getByRole("button", { name: "Add / invite" }));
    await vi.waitFor(() => expect(toastStore.get()).toBe("Added new@example.com to the workspace"));
    expect(asked.filter((r) => r.method === "POST").map((r) => new URL(r.url).pathname)).toEqual(["/v1/workspaces/ws_a/members"]);
    expect(screen.queryByLabelText("Invite link")).toBeNull();
  });

  it("invites an unknown address and shows the link once", async () => {
    routes["POST /v1/workspaces/ws_a/members"] = () => Response.json({ added: false, email: "x@example.com", role: "viewer" });
    routes["POST /v1/workspaces/ws_a/invites"] = async (r) =>
      Response.json({ id: "inv_2", ...((await r.clone().json()) as object), invited_by: "Me", expires_at: "x", accept_url: "http://127.0.0.1:8443/join/TOKEN" }, { status: 201 });
    mount(<MembersSection workspaceId="ws_a" isAdmin mySub="me" />);
    fireEvent.change(await screen.findByLabelText("Invite email"), { target: { value: "x@example.com" } });
    fireEvent.change(screen.getByLabelText("Invite role"), { target: { value: "viewer" } });
    fireEvent.click(screen.getByRole("button", { name: "Add / invite" }));
    expect(await screen.findByLabelText("Invite link")).toHaveValue("http://127.0.0.1:8443/join/TOKEN");
    expect(toastStore.get()).toBe("x@example.com isn't registered yet — share this invite link");
    const invite = asked.find((r) => r.url.endsWith("/invites") && r.method === "POST")!;
    expect(await invite.clone().json()).toEqual({ email: "x@example.com", role: "viewer" });
    expect(screen.getByLabelText("Invite email")).toHaveValue("");
  });

  it("makes a share link without an address and reports a refusal in place", async () => {
    routes["POST /v1/workspaces/ws_a/invites"] = () => new Response(null, { status: 403 });
    mount(<MembersSection workspaceId="ws_a" isAdmin mySub="me" />);
    fireEvent.click(await screen.findByRole("button", { name: "Add / invite" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Only a workspace admin can invite members");
    const invite = asked.find((r) => r.url.endsWith("/invites") && r.method === "POST")!;
    expect(await invite.clone().json()).toEqual({ email: null, role: "member" });
    expect(asked.some((r) => r.method === "POST" && r.url.endsWith("/members"))).toBe(false);
  });
});
