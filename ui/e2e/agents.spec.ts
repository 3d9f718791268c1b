import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";

test.afterEach(async ({ request }) => clearFaults(request));

const detail = (page: Page) => page.getByRole("article");
const grantPanel = (page: Page) => page.getByRole("region", { name: "Effective MCP grant" });

test("browse the registry, open an agent, change its access for a project and see the effective grant", async ({ page }) => {
  await signInByApi(page, uniqueEmail("agents"));
  await page.goto("/agents");
  await expect(page.getByRole("heading", { name: "Agents", exact: true })).toBeVisible();
  await expect(page.getByRole("heading", { name: "30 agents" })).toBeVisible();

  const search = page.getByRole("searchbox", { name: "Search agents" });
  await search.fill("review");
  await expect(page.getByRole("heading", { name: "3 agents" })).toBeVisible();
  await expect(page.getByRole("list", { name: "Agents" })).toContainText("Protocol Engineer");
  await search.fill("");
  await page.getByRole("button", { name: "Mine", exact: true }).click();
  await expect(page.getByRole("heading", { name: "11 agents" })).toBeVisible();
  await expect(page.getByRole("list", { name: "Agents" })).toContainText("Personal Secretary");
  await page.getByRole("button", { name: "All", exact: true }).click();

  await page.getByRole("button", { name: /^Go Code Reviewer/ }).click();
  await expect(detail(page)).toHaveAttribute("aria-label", "Go Code Reviewer");
  await expect(detail(page).getByRole("heading", { level: 2 })).toContainText("v0.9.1");
  await expect(page.getByRole("region", { name: "Releases" })).toContainText("CURRENT");
  await expect(grantPanel(page).getByRole("tab", { name: "Halcyr Core" })).toHaveAttribute("aria-selected", "true");
  await expect(grantPanel(page)).toContainText("mcp-github");
  await expect(grantPanel(page)).not.toContainText("repo.push_branch");

  await page.getByRole("button", { name: "Edit project access in the graph →" }).click();
  const graph = page.getByRole("region", { name: "Access graph" });
  await expect(graph.getByRole("heading", { name: /Access graph/ })).toContainText("Go Code Reviewer");
  // A project the agent was never wired into is still a track, with no access.
  await expect(graph.getByRole("button", { name: "Ops Runbooks: no access" })).toBeVisible();
  await graph.getByRole("button", { name: "Halcyr Core: 1/3" }).click();
  await graph.getByRole("button", { name: "GitHub: read" }).click();
  await expect(graph.getByRole("button", { name: "GitHub: write" })).toBeVisible();
  const inspector = page.getByRole("complementary", { name: "Halcyr Core access" });
  await inspector.getByRole("group", { name: "Postgres access" }).getByRole("button", { name: "read" }).click();
  await expect(graph.getByRole("button", { name: "Halcyr Core: 2/3" })).toBeVisible();
  await expect(inspector).toContainText("1 read · 1 write · 1 none");

  await graph.getByRole("button", { name: "‹ Registry" }).click();
  await expect(detail(page)).toHaveAttribute("aria-label", "Go Code Reviewer");
  await expect(grantPanel(page)).toContainText("repo.push_branch");
  await expect(grantPanel(page)).toContainText("mcp-postgres");
  await expect(grantPanel(page)).toContainText("2 servers");

  // The change is the service's: a fresh load shows it.
  await page.reload();
  await page.getByRole("button", { name: /^Go Code Reviewer/ }).click();
  await expect(grantPanel(page)).toContainText("db.query_readonly");
});

test("a failed access change shows the problem and leaves the access as it was", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("agents-fail"));
  await page.goto("/agents?id=head-of-architecture");
  await expect(detail(page)).toHaveAttribute("aria-label", "Head of Architecture");
  await page.getByRole("button", { name: "Edit project access in the graph →" }).click();
  const graph = page.getByRole("region", { name: "Access graph" });
  await graph.getByRole("button", { name: /^Chain Indexer: / }).click();
  await armFault(request, { method: "PUT", path: "/v1/agents/{id}/access", status: 503, times: 1 });
  await graph.getByRole("button", { name: "GitLab: read" }).click();
  await expect(graph.getByRole("alert")).toContainText("set access failed (503)");
  await expect(graph.getByRole("button", { name: "GitLab: read" })).toBeVisible();
});

test("the narrow agent screen tells a missing agent from a failed load", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("agents-narrow"));
  // Narrowed once signed in: signing in waits for the wide frame.
  await page.setViewportSize({ width: 420, height: 800 });
  await page.goto("/agents");
  await page.getByRole("link", { name: /QA Backend/ }).click();
  await expect(page).toHaveURL(/\/agents\/qa-backend$/);
  await expect(page.getByRole("heading", { name: "QA Backend" })).toBeVisible();
  await expect(page.getByText("4.0 KB")).toBeVisible();

  await page.goto(`/agents/${encodeURIComponent("no such/agent")}`);
  await expect(page.getByText("Agent not found.")).toBeVisible();

  // A server failure (retried by the cache, then shown) is not a missing agent.
  await armFault(request, { method: "GET", path: "/v1/agents/{id}", status: 500 });
  await page.goto("/agents/qa-backend");
  await expect(page.getByRole("alert")).toContainText("agent detail failed (500)");
  await expect(page.getByText("Agent not found.")).toHaveCount(0);
  await clearFaults(request);
  await page.getByRole("button", { name: "retry" }).click();
  await expect(page.getByText("4.0 KB")).toBeVisible();
});

test("the agents screen and the access graph have no serious accessibility violation", async ({ page }) => {
  await signInByApi(page, uniqueEmail("agents-axe"));
  await page.goto("/agents");
  await expect(grantPanel(page)).toContainText("Granted resources");
  const serious = async () =>
    (await new AxeBuilder({ page }).analyze()).violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  expect(await serious()).toEqual([]);
  await page.getByRole("button", { name: "Edit project access in the graph →" }).click();
  await page.getByRole("button", { name: /^Halcyr Core: / }).click();
  await expect(page.getByRole("complementary", { name: "Halcyr Core access" })).toBeVisible();
  expect(await serious()).toEqual([]);
});

test("the registry opens an agent's vault and training, the atlas and the forge, and comes back", async ({ page }) => {
  await signInByApi(page, uniqueEmail("agents-views"));
  await page.goto("/agents");
  await page.getByRole("button", { name: /^Go Code Reviewer/ }).click();
  await expect(detail(page)).toHaveAttribute("aria-label", "Go Code Reviewer");

  await detail(page).getByRole("button", { name: "Graph", exact: true }).click();
  await expect(page.getByRole("heading", { level: 1 })).toContainText("Knowledge vault");
  await expect(page.getByTestId("vault-stats")).toHaveText(/^\d+ notes · \d+ links$/);
  await page.getByRole("button", { name: "‹ Registry" }).click();

  await detail(page).getByRole("button", { name: "Train", exact: true }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Training · Go Code Reviewer");
  await page.getByRole("button", { name: "‹ Registry" }).click();

  await page.getByRole("tab", { name: "Atlas" }).click();
  await expect(page.getByTestId("atlas-stats")).toHaveText(/^30 agents · \d+ shared-domain links$/);
  await page.getByRole("tab", { name: "Roster" }).click();

  await page.getByRole("button", { name: "New agent" }).click();
  await expect(page.getByRole("region", { name: "Forge a new agent" })).toBeVisible();
  await page.getByRole("button", { name: "‹ Registry" }).click();
  await expect(page.getByRole("heading", { name: "30 agents" })).toBeVisible();
});

test("the detail's knowledge map reads the agent's vault, and its failure stays in the panel", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("agents-knowledge"));
  await page.goto("/agents?id=architecture-lead");
  await expect(detail(page)).toHaveAttribute("aria-label", "Architecture Lead");
  const map = page.getByRole("region", { name: "Knowledge map" });
  const bars = map.getByRole("list", { name: "Knowledge domains" }).getByRole("listitem");
  await expect(bars).toHaveText([
    /^Architecture26 notes · \d+ links? · the agent’s deepest domain$/,
    /^API design24 notes · \d+ links?$/,
    /^Data modeling14 notes/,
    /^GRPC8 notes/,
    /^Uncategorized8 notes/,
  ]);
  await expect(map).toContainText("Synthesis: 14 distilled positions · Books: 8 conspects");

  await page.getByRole("button", { name: /^Release Warden/ }).click();
  await expect(map).toContainText("No knowledge domains indexed yet — deterministic agent.");

  await armFault(request, { method: "GET", path: "/v1/agents/{id}/knowledge-graph", status: 503 });
  await page.getByRole("button", { name: /^Code Reviewer/ }).click();
  // The cache tries three times before it shows the failure.
  await expect(map.getByRole("alert")).toContainText("knowledge graph failed (503)", { timeout: 30_000 });
  await expect(page.getByRole("region", { name: "Releases" })).toContainText("CURRENT");
  await clearFaults(request);
  await map.getByRole("button", { name: "retry" }).click();
  await expect(map.getByRole("list", { name: "Knowledge domains" })).toContainText("Testing");
});
