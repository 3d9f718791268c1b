import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { MemoryRouter, Route, Routes } from "react-router";
import { signedInService } from "../runs/testing/signedInService";
import { AccessGraph } from "./access/AccessGraph";
import { EffectiveGrantPanel } from "./access/EffectiveGrantPanel";
import type { AccessDocument, AgentDetail, AgentRecord } from "./records";
import { AgentRegistryScreen } from "./registry/AgentRegistryScreen";
import { NarrowAgentScreen } from "./registry/NarrowAgentScreen";

type Handler = (req: Request) => Response | Promise<Response>;
let handler: Handler;
const asked = signedInService((req) => handler(req));
afterEach(() => cleanup());

function wrap(node: ReactNode, at = "/") {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={[at]}>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
}

const problem = (status: number, detail: string) =>
  Response.json({ type: "about:blank", title: "x", status, detail }, { status, headers: { "Content-Type": "application/problem+json" } });

const record = (id: string, scope: string, role: string, name?: string): AgentRecord => ({ id, scope, role, name, model: "opus", domain_count: 2 });
const ROSTER = [
  record("head-of-architecture", "shared", "Architecture lead", "Head of Architecture"),
  record("protocol-engineer", "shared", "Prose drift review"),
  record("release scribe/x", "local", "Release notes"),
];
const detail = (id: string): AgentDetail => ({
  ...(ROSTER.find((a) => a.id === id) ?? record(id, "shared", "")),
  prompt_bytes: 2048,
  prompt: { path: `/srv/agents/${id}/prompt.md`, rel_path: `agents/${id}/prompt.md` },
  knowledge_domains: [{ name: "api-design", file_count: 4 }],
  prompt_history: [],
  changelog: null,
  memory: null,
});

/** A fake agents service: the paths it was asked, and an answer per path. */
function agentsService(extra: (path: string, req: Request) => Response | Promise<Response> | undefined = () => undefined): Handler {
  return (req) => {
    const url = new URL(req.url);
    const answer = extra(url.pathname, req);
    if (answer) return answer;
    if (url.pathname === "/v1/agents") return Response.json({ agents: ROSTER });
    const m = /^\/v1\/agents\/([^/]+)(\/.*)?$/.exec(url.pathname);
    if (m && !m[2]) return Response.json(detail(decodeURIComponent(m[1]!)));
    if (m?.[2] === "/versions") return Response.json({ versions: [] });
    if (m?.[2] === "/access") return Response.json({ projects: [], access: {} });
    return problem(404, "no such route");
  };
}

const rosterNames = () => within(screen.getByRole("list", { name: "Agents" })).getAllByRole("button").map((b) => b.querySelector(".roster__name")!.textContent);
const selectedDetail = async () => (await screen.findByRole("article")).getAttribute("aria-label");

describe("AgentRegistryScreen", () => {
  it("searches roles and names, filters by scope and falls back to the first listed agent", async () => {
    handler = agentsService();
    wrap(<AgentRegistryScreen />);
    await screen.findByRole("heading", { name: "3 agents" });
    fireEvent.click(screen.getByRole("button", { name: /Release Scribe\/x/ }));
    expect(await selectedDetail()).toBe("Release Scribe/x");

    fireEvent.change(screen.getByRole("searchbox", { name: "Search agents" }), { target: { value: "review" } });
    expect(rosterNames()).toEqual(["Protocol Engineer"]);
    expect(screen.getByRole("heading", { name: "1 agent" })).toBeInTheDocument();
    await waitFor(async () => expect(await selectedDetail()).toBe("Protocol Engineer"));

    fireEvent.change(screen.getByRole("searchbox", { name: "Search agents" }), { target: { value: "" } });
    await waitFor(async () => expect(await selectedDetail()).toBe("Release Scribe/x"));

    fireEvent.click(screen.getByRole("button", { name: "Mine" }));
    expect(rosterNames()).toEqual(["Release Scribe/x"]);
    fireEvent.change(screen.getByRole("searchbox", { name: "Search agents" }), { target: { value: "architecture" } });
    expect(screen.getByText("No agents match.")).toBeInTheDocument();
    expect(screen.getByText("No agent selected")).toBeInTheDocument();
  });

  it("opens with the shared agent of the link selected, its id decoded", async () => {
    handler = agentsService();
    wrap(<AgentRegistryScreen />, `/agents?id=${encodeURIComponent("release scribe/x")}`);
    expect(await selectedDetail()).toBe("Release Scribe/x");
    await waitFor(() => expect(asked.some((r) => new URL(r.url).pathname === "/v1/agents/release%20scribe%2Fx")).toBe(true));
  });

  it("shows a failing panel in place and keeps the others usable", async () => {
    handler = agentsService((path) => (path.endsWith("/versions") ? problem(500, "release index down") : undefined));
    wrap(<AgentRegistryScreen />);
    const releases = await screen.findByRole("region", { name: "Releases" });
    expect(await within(releases).findByText("release index down")).toBeInTheDocument();
    expect(within(releases).getByRole("button", { name: "retry" })).toBeInTheDocument();
    expect(screen.getByRole("region", { name: "Sharing & access" })).toHaveTextContent("a core agent, shared across tracks");
  });
});

describe("the knowledge map of the agent detail", () => {
  const vaultNote = (path: string, links: number) => ({ id: path, title: path, folder: path.split("/")[2]!, path, excerpt: "", refs: [], hub: false, links });
  const vault = (notes: ReturnType<typeof vaultNote>[]) => ({ notes, links: [], folders: [], stats: { notes: notes.length, links: 0 } });
  const knowledgeMap = () => screen.findByRole("region", { name: "Knowledge map" });

  it("groups the served vault into domains with the deepest first and the loose notes last", async () => {
    handler = agentsService((path) =>
      path === "/v1/agents/head-of-architecture/knowledge-graph"
        ? Response.json(
            vault([
              vaultNote("agents/head-of-architecture/knowledge/loose.md", 0),
              vaultNote("agents/head-of-architecture/knowledge/api-design/a.md", 2),
              vaultNote("agents/head-of-architecture/knowledge/api-design/b.md", 1),
              vaultNote("agents/head-of-architecture/knowledge/db/c.md", 0),
              vaultNote("agents/head-of-architecture/synthesis/d.md", 5),
            ]),
          )
        : undefined,
    );
    wrap(<AgentRegistryScreen />);
    const map = await knowledgeMap();
    const bars = await within(map).findAllByRole("listitem");
    expect(bars.map((b) => b.textContent)).toEqual([
      "API design2 notes · 3 links · the agent’s deepest domain",
      "Database1 note",
      "Uncategorized1 note",
    ]);
    expect(map).toHaveTextContent("Synthesis: 1 distilled position");
    expect(map.querySelector(".agent-domains__bar")).toHaveStyle({ width: "100%" });
  });

  it("tells an agent without knowledge notes, and keeps a failed read inside the panel", async () => {
    let failing = false;
    handler = agentsService((path) => {
      if (!path.endsWith("/knowledge-graph")) return undefined;
      return failing ? problem(503, "vault index down") : Response.json(vault([vaultNote("agents/head-of-architecture/sessions/s.md", 1)]));
    });
    wrap(<AgentRegistryScreen />);
    expect(await within(await knowledgeMap()).findByText("No knowledge domains indexed yet — deterministic agent.")).toBeInTheDocument();

    failing = true;
    fireEvent.click(screen.getByRole("button", { name: /Protocol Engineer/ }));
    await waitFor(async () => expect(await selectedDetail()).toBe("Protocol Engineer"));
    const map = await knowledgeMap();
    expect(await within(map).findByText("vault index down")).toBeInTheDocument();
    expect(within(map).getByRole("alert")).toHaveTextContent("knowledge graph failed (503)");
    expect(screen.getByRole("region", { name: "Sharing & access" })).toHaveTextContent("a core agent, shared across tracks");
  });
});

describe("NarrowAgentScreen", () => {
  const screenAt = (id: string) =>
    wrap(
      <Routes>
        <Route path="/agents/:agentId" element={<NarrowAgentScreen />} />
      </Routes>,
      `/agents/${encodeURIComponent(id)}`,
    );

  it("says the agent is not found only for a 404", async () => {
    handler = () => problem(404, "There is no agent ghost.");
    screenAt("ghost");
    expect(await screen.findByText("Agent not found.")).toBeInTheDocument();
  });

  it("shows any other failure with a retry that loads the agent", async () => {
    let fail = true;
    handler = agentsService(() => (fail ? problem(503, "service waking up") : undefined));
    screenAt("head-of-architecture");
    expect(await screen.findByText("service waking up")).toBeInTheDocument();
    expect(screen.queryByText("Agent not found.")).toBeNull();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "retry" }));
    expect(await screen.findByText("2.0 KB")).toBeInTheDocument();
  });
});

describe("AccessGraph", () => {
  const resources = [
    { name: "GitHub", detail: "repo", icon: "git" },
    { name: "Postgres", detail: "db", icon: "db" },
  ];
  const docWith = (modes: Record<string, string>): AccessDocument => ({
    projects: [{ key: "core", name: "Halcyr Core", kind: "product", resources }],
    access: { core: modes },
  });

  /** A service holding one access document; PUTs wait until released, in order. */
  function accessService(start: Record<string, string>, fail?: (body: { resource?: string }) => boolean) {
    const modes = { ...start };
    const puts: Array<{ project: string; resource?: string; mode: string }> = [];
    const waiting: Array<() => void> = [];
    handler = async (req) => {
      const path = new URL(req.url).pathname;
      if (path === "/v1/projects") return Response.json({ projects: [{ key: "core", name: "Halcyr Core", kind: "product" }, { key: "ops", name: "Ops Runbooks", kind: "ops" }], degraded: false });
      if (path.endsWith("/integrations")) return Response.json({ integrations: [] });
      if (req.method === "PUT") {
        const body = (await req.json()) as { project: string; resource?: string; mode: string };
        puts.push(body);
        await new Promise<void>((resolve) => waiting.push(resolve));
        if (fail?.(body)) return problem(500, "policy store down");
        modes[body.resource!] = body.mode;
        return Response.json(docWith({ ...modes }));
      }
      return Response.json(docWith({ ...modes }));
    };
    const releaseNext = async () => {
      await waitFor(() => expect(waiting.length).toBeGreaterThan(0));
      waiting.shift()!();
    };
    return { puts, releaseNext };
  }

  it("cycles from the pending mode on a quick second press and sends the writes in order", async () => {
    const svc = accessService({});
    wrap(<AccessGraph agentId="head-of-architecture" onClose={() => undefined} />);
    fireEvent.click(await screen.findByRole("button", { name: /^Halcyr Core:/ }));
    fireEvent.click(await screen.findByRole("button", { name: "GitHub: none" }));
    fireEvent.click(await screen.findByRole("button", { name: "GitHub: read" }));
    expect(await screen.findByRole("button", { name: "GitHub: write" })).toBeInTheDocument();
    await svc.releaseNext();
    await svc.releaseNext();
    await waitFor(() => expect(svc.puts.map((p) => p.mode)).toEqual(["read", "write"]));
    await waitFor(() => expect(screen.getByRole("button", { name: /^Halcyr Core: 1\/2/ })).toBeInTheDocument());
    expect(screen.getByRole("button", { name: "GitHub: write" })).toBeInTheDocument();
  });

  it("marks no whole-track segment on a track without resources", async () => {
    accessService({});
    wrap(<AccessGraph agentId="head-of-architecture" onClose={() => undefined} />);
    fireEvent.click(await screen.findByRole("button", { name: "Ops Runbooks: no access" }));
    const whole = await screen.findByRole("group", { name: "Whole track" });
    for (const b of within(whole).getAllByRole("button")) expect(b).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByText("project · 0 resources")).toBeInTheDocument();
  });

  it("sets a whole track one resource after another and stops at the first failure", async () => {
    const svc = accessService({ GitHub: "read", Postgres: "read" }, (b) => b.resource === "GitHub");
    wrap(<AccessGraph agentId="head-of-architecture" onClose={() => undefined} />);
    fireEvent.click(await screen.findByRole("button", { name: /^Halcyr Core:/ }));
    const whole = await screen.findByRole("group", { name: "Whole track" });
    expect(within(whole).getByRole("button", { name: "All read" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(within(whole).getByRole("button", { name: "All write" }));
    await svc.releaseNext();
    expect(await screen.findByText("policy store down")).toBeInTheDocument();
    expect(svc.puts).toEqual([{ project: "core", resource: "GitHub", mode: "write" }]);
    expect(screen.getByRole("button", { name: "GitHub: read" })).toBeInTheDocument();
  });
});

describe("EffectiveGrantPanel", () => {
  it("compiles the first track's grant and switches tracks by tab", async () => {
    handler = (req) => {
      const url = new URL(req.url);
      if (url.pathname.endsWith("/access")) {
        return Response.json({
          projects: [
            { key: "core/1", name: "Halcyr Core", kind: "product", resources: [] },
            { key: "ops", name: "Ops", kind: "ops", resources: [] },
          ],
          access: {},
        });
      }
      if (url.searchParams.get("project") === "core/1") {
        return Response.json({ granted: [{ resource: "GitHub", mode: "read", server: "mcp-github", tools: ["repo.read_file"] }], unavailable: [] });
      }
      return Response.json({ granted: [], unavailable: [{ resourceName: "Jira", reason: "integration not configured" }] });
    };
    wrap(<EffectiveGrantPanel agentId="a b" />);
    expect(await screen.findByText("mcp-github")).toBeInTheDocument();
    expect(screen.getByText("1 server")).toBeInTheDocument();
    expect(screen.getByText("Nothing unavailable — every wired resource is granted.")).toBeInTheDocument();
    const grantCall = asked.find((r) => r.url.includes("/grant"))!;
    expect(new URL(grantCall.url).pathname).toBe("/v1/agents/a%20b/grant");
    expect(new URL(grantCall.url).search).toBe("?project=core%2F1");
    fireEvent.click(screen.getByRole("tab", { name: "Ops" }));
    expect(await screen.findByText("integration not configured")).toBeInTheDocument();
    expect(screen.getByText("No granted resources — this run uses native file tools only.")).toBeInTheDocument();
  });
});
