import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { signedInService } from "../../runs/testing/signedInService";
import { AgentAtlas } from "./AgentAtlas";
import { KnowledgeVault } from "./KnowledgeVault";
import type { AgentAtlasDoc, KnowledgeGraph, KnowledgeNote } from "./records";

type Handler = (req: Request) => Response | Promise<Response>;
let handler: Handler;
const asked = signedInService((req) => handler(req));
afterEach(() => cleanup());
beforeAll(() => {
  // No drawing in jsdom: the views must still work without a 2D context.
  HTMLCanvasElement.prototype.getContext = (() => null) as typeof HTMLCanvasElement.prototype.getContext;
});

function wrap(node: ReactNode) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
}

const note = (id: string, folder: string, over: Partial<KnowledgeNote> = {}): KnowledgeNote => ({
  id,
  title: id,
  folder,
  path: `agents/a/${folder}/${id}.md`,
  excerpt: "",
  refs: [],
  hub: false,
  links: 0,
  ...over,
});

const vault: KnowledgeGraph = {
  notes: [
    note("hub", "knowledge", { title: "<b>Hub</b> of <img src=x onerror=alert(1)>", hub: true, excerpt: "<script>alert(2)</script>", refs: ["qa-backend", "head-of-architecture"] }),
    note("api-one", "knowledge", { title: "API one" }),
    note("inbox-one", "inbox", { title: "Inbox item" }),
  ],
  links: [
    ["hub", "api-one"],
    ["hub", "gone-note"],
    ["inbox-one", "hub"],
  ],
  folders: [
    { key: "inbox", label: "Inbox", count: 1 },
    { key: "knowledge", label: "Knowledge", count: 2 },
  ],
  stats: { notes: 3, links: 3 },
};

describe("KnowledgeVault", () => {
  it("shows the folders in order, notes as text and the card of a chosen note; a dangling link is skipped", async () => {
    handler = () => Response.json(vault);
    wrap(<KnowledgeVault agentId="arch/lead" />);
    expect(await screen.findByText("3 notes · 3 links")).toBeInTheDocument();
    expect(new URL(asked[0].url).pathname).toBe("/v1/agents/arch%2Flead/knowledge-graph");
    const tree = screen.getByRole("navigation", { name: "Vault folders" });
    expect(within(tree).getAllByRole("button").map((b) => b.textContent)).toEqual(["Knowledge2", "Inbox1"]);

    fireEvent.click(within(tree).getByRole("button", { name: /Knowledge/ }));
    expect(within(tree).getByRole("button", { name: /Knowledge/ })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(within(tree).getByRole("button", { name: "<b>Hub</b> of <img src=x onerror=alert(1)>" }));

    const card = screen.getByRole("complementary", { name: "Note" });
    expect(within(card).getByRole("heading", { level: 2 })).toHaveTextContent("<b>Hub</b> of <img src=x onerror=alert(1)>");
    expect(within(card).getByText("<script>alert(2)</script>")).toBeInTheDocument();
    expect(card.querySelector("img, script, b")).toBeNull();
    expect(within(card).getByText("2 links · 2 agent refs")).toBeInTheDocument();
    expect(within(card).getByText("QA Backend")).toBeInTheDocument();
    expect(within(card).getByText("Head of Architecture")).toBeInTheDocument();

    fireEvent.click(within(card).getByRole("button", { name: "Inbox item" }));
    expect(within(screen.getByRole("complementary", { name: "Note" })).getByText("1 link · 0 agent refs")).toBeInTheDocument();
    expect(screen.getByText("No prose excerpt.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Close note" }));
    expect(screen.queryByRole("complementary", { name: "Note" })).toBeNull();

    // Choosing the folder again clears the filter and closes it.
    fireEvent.click(within(tree).getByRole("button", { name: /Knowledge/ }));
    expect(within(tree).getByRole("button", { name: /Knowledge/ })).toHaveAttribute("aria-expanded", "false");
    expect(within(tree).getByRole("button", { name: /Knowledge/ })).toHaveAttribute("aria-pressed", "false");
  });

  it.each([
    ["an empty vault", () => Response.json({ notes: [], links: [], folders: [], stats: { notes: 0, links: 0 } }), "No knowledge vault on disk for this agent yet."],
    [
      "a failure",
      () => Response.json({ type: "about:blank", title: "Bad Gateway", status: 502, detail: "The vault reader is down." }, { status: 502, headers: { "Content-Type": "application/problem+json" } }),
      "The vault reader is down.",
    ],
  ])("shows %s in place, without a canvas", async (_name, answer, text) => {
    handler = answer;
    wrap(<KnowledgeVault agentId="x" />);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(document.querySelector("canvas")).toBeNull();
  });

  it("retries a failed read from the banner", async () => {
    let calls = 0;
    handler = () => (++calls === 1 ? new Response("down", { status: 503 }) : Response.json(vault));
    wrap(<KnowledgeVault agentId="x" />);
    fireEvent.click(await screen.findByRole("button", { name: "retry" }));
    expect(await screen.findByText("3 notes · 3 links")).toBeInTheDocument();
  });
});

const atlas: AgentAtlasDoc = {
  nodes: [
    { id: "qa-backend", model: "sonnet", scope: "shared", version: "2.0.0", domains: ["testing", "api"], files: 20 },
    { id: "cost-analyst", model: null, scope: "local", version: null, domains: ["infra"], files: 3 },
    { id: "api-gatekeeper", model: "opus", scope: "shared", version: null, domains: ["api"], files: 9 },
  ],
  edges: [
    { a: "qa-backend", b: "api-gatekeeper", shared: ["api"] },
    { a: "qa-backend", b: "left-the-building", shared: ["testing"] },
  ],
  stats: { agents: 3, links: 2 },
};

describe("AgentAtlas", () => {
  it("recolours by lens, lists a missing model as other and opens the chosen agent", async () => {
    handler = () => Response.json(atlas);
    const opened: string[] = [];
    wrap(<AgentAtlas onOpenAgent={(id) => opened.push(id)} />);
    expect(await screen.findByText("3 agents · 2 shared-domain links")).toBeInTheDocument();
    const canvas = document.querySelector("canvas");
    expect(screen.queryByRole("list", { name: "Legend" })).toBeNull();

    fireEvent.click(screen.getByRole("radio", { name: "By model" }));
    expect(within(screen.getByRole("list", { name: "Legend" })).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Claude Sonnet", "other", "Claude Opus"]);
    fireEvent.click(screen.getByRole("radio", { name: "By scope" }));
    expect(within(screen.getByRole("list", { name: "Legend" })).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Shared (core)", "Mine (local)"]);
    expect(document.querySelector("canvas")).toBe(canvas); // the same running simulation

    fireEvent.click(within(screen.getByRole("navigation", { name: "Agents" })).getByRole("button", { name: "QA Backend" }));
    const card = screen.getByRole("complementary", { name: "Agent" });
    expect(within(card).getByText("Claude Sonnet · Shared · v2.0.0")).toBeInTheDocument();
    expect(within(card).getByText("QB")).toBeInTheDocument();
    // The edge to an agent that is not in the atlas is not offered.
    expect(within(card).getAllByRole("button").map((b) => b.textContent)).toEqual(["×", "Api Gatekeeper api", "Open in registry →"]);
    fireEvent.click(within(card).getByRole("button", { name: "Api Gatekeeper api" }));
    expect(within(screen.getByRole("complementary", { name: "Agent" })).getByText("Claude Opus · Shared")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Open in registry →" }));
    expect(opened).toEqual(["api-gatekeeper"]);
  });

  it("says so when there are no agents", async () => {
    handler = () => Response.json({ nodes: [], edges: [], stats: { agents: 0, links: 0 } });
    wrap(<AgentAtlas />);
    await waitFor(() => expect(screen.getByText("No agents found.")).toBeInTheDocument());
  });
});
