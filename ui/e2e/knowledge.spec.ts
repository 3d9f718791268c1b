import { expect, test, type Page } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";

test.afterEach(async ({ request }) => {
  await clearFaults(request);
});

/** Reads the canvas and tells whether anything was drawn on it. */
async function canvasHasInk(page: Page): Promise<boolean> {
  return page.locator("canvas").evaluate((c: HTMLCanvasElement) => {
    const data = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
    return false;
  });
}

test("the vault draws 200 notes, filters by folder and search, shows notes as text and copes with empty and dangling vaults", async ({ page }) => {
  await signInByApi(page, uniqueEmail("vault"));
  await page.goto("/agents/architecture-lead/vault");
  await expect(page.getByTestId("vault-stats")).toHaveText(/^200 notes · \d+ links$/);
  await expect.poll(() => canvasHasInk(page)).toBe(true);

  const tree = page.getByRole("navigation", { name: "Vault folders" });
  await expect(tree.getByRole("button").first()).toContainText("Root");
  // The known folders come first in their own order, an unknown one after them.
  const folders = await tree.locator(".kv__folder > span:first-child").allTextContents();
  expect(folders).toEqual(["Root", "Codices", "Synthesis", "Knowledge", "Research", "Sessions", "Inbox", "Incidents", "Books", "Training", "Users", "Archive"]);

  await tree.getByRole("button", { name: /^Sessions/ }).click();
  await tree.getByRole("button", { name: "<b>Bold</b> claims & <i>markup</i> in titles" }).click();
  const card = page.getByRole("complementary", { name: "Note" });
  await expect(card.getByRole("heading", { level: 2 })).toHaveText("<b>Bold</b> claims & <i>markup</i> in titles");
  await expect(card).toContainText("<img src=x onerror=alert(1)> is text here, never a tag.");
  await expect(card.locator("b, i, img")).toHaveCount(0);
  await expect(card).toContainText("agents/architecture-lead/sessions/");

  // A linked note is reached from the card.
  const linked = card.getByRole("list").last().getByRole("button").first();
  const title = await linked.textContent();
  await linked.click();
  await expect(card.getByRole("heading", { level: 2 })).toHaveText(title!);

  // Clicking empty canvas clears the selection; the wheel zooms without harm.
  const canvas = page.locator("canvas");
  const box = (await canvas.boundingBox())!;
  await page.mouse.move(box.x + 3, box.y + 3);
  await page.mouse.wheel(0, -200);
  await page.mouse.click(box.x + 3, box.y + 3);
  await expect(card).toHaveCount(0);

  await page.getByRole("searchbox", { name: "Search notes" }).fill("api");
  await tree.getByRole("button", { name: /^Sessions/ }).click(); // closes it and clears the folder filter
  await expect(tree.getByRole("button", { name: /^Sessions/ })).toHaveAttribute("aria-pressed", "false");

  await page.goto("/agents/release-warden/vault");
  await expect(page.getByText("No knowledge vault on disk for this agent yet.")).toBeVisible();
  await expect(page.locator("canvas")).toHaveCount(0);

  await page.goto("/agents/qa-backend/vault");
  await expect(page.getByTestId("vault-stats")).toHaveText(/notes · \d+ links$/);
  await expect.poll(() => canvasHasInk(page)).toBe(true);
  await expect(page.getByRole("alert")).toHaveCount(0);
});

test("a failed vault read shows the problem with a retry that recovers", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("vault-fail"));
  await armFault(request, { path: "/v1/agents/{id}/knowledge-graph", method: "GET", status: 503, times: 3 }); // the cache tries three times
  await page.goto("/agents/architecture-lead/vault");
  await expect(page.getByRole("alert")).toContainText("503");
  await page.getByRole("button", { name: "retry" }).click();
  await expect(page.getByTestId("vault-stats")).toHaveText(/^200 notes/);
});

test("the atlas maps every agent, recolours by lens and opens an agent in the registry", async ({ page }) => {
  await signInByApi(page, uniqueEmail("atlas"));
  await page.goto("/agents/atlas");
  await expect(page.getByTestId("atlas-stats")).toHaveText(/^30 agents · \d+ shared-domain links$/);
  await expect.poll(() => canvasHasInk(page)).toBe(true);

  await page.getByRole("radio", { name: "By model" }).click();
  const legend = page.getByRole("list", { name: "Legend" });
  await expect(legend).toContainText("Claude Opus");
  await expect(legend).toContainText("other");
  await page.getByRole("radio", { name: "By scope" }).click();
  await expect(legend).toHaveText(/Shared \(core\)\s*Mine \(local\)/);

  await page.getByRole("navigation", { name: "Agents" }).getByRole("button", { name: "Architecture Lead" }).click();
  const card = page.getByRole("complementary", { name: "Agent" });
  await expect(card).toContainText("Claude Opus · Shared · v3.2.0");
  await expect(card).toContainText("Shares domains with");
  await card.getByRole("button", { name: "Open in registry →" }).click();
  await expect(page).toHaveURL(/\/agents\?id=architecture-lead$/);
});

test("a training round proposed once stays one round when its first answer is lost", async ({ page }) => {
  const { token } = await signInByApi(page, uniqueEmail("train"));
  // The first proposal reaches the service, but its answer never reaches the page.
  let lost = false;
  await page.route("**/v1/agents/architecture-lead/training-rounds", async (route) => {
    if (route.request().method() !== "POST" || lost) return route.fallback();
    lost = true;
    await route.fetch();
    await route.abort("timedout");
  });

  await page.goto("/agents/architecture-lead/training");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Training · Architecture Lead");
  await expect(page.getByText("topic: api-versioning")).toBeVisible();
  const guidance = "Never rename a \"field\" in place.";
  await page.getByLabel("Training guidance").fill(guidance);
  await expect(page.getByTestId("train-command")).toHaveText('/train architecture-lead "Never rename a \\"field\\" in place."');

  await page.getByRole("button", { name: "Run training pass" }).click();
  await expect(page.getByRole("alert")).toBeVisible();
  await expect(page.getByLabel("Training guidance")).toHaveValue(guidance);
  await page.getByRole("button", { name: "retry" }).click();
  const rounds = page.getByRole("list", { name: "Training rounds" });
  await expect(rounds.getByText(guidance)).toHaveCount(1);
  await expect(rounds.getByRole("listitem").first()).toContainText("PROPOSED");

  const listed = await page.request.get("/v1/agents/architecture-lead/training-rounds", { headers: { Authorization: `Bearer ${token}` } });
  const body = (await listed.json()) as { training_rounds: { guidance: string }[] };
  expect(body.training_rounds.filter((r) => r.guidance === guidance)).toHaveLength(1);
});

test("the forge intake composes the /forge command and copies it", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await signInByApi(page, uniqueEmail("forge"));
  await page.goto("/agents/forge");
  const begin = page.getByRole("button", { name: "Begin forge" });
  await expect(begin).toBeDisabled();
  await page.getByLabel("Agent name").fill("  Frontend Architect!! ");
  await expect(page.getByRole("heading", { level: 2 })).toContainText("frontend-architect");
  await page.getByLabel("Agent description").fill('Owns "rendering" strategy. Does NOT touch infra.');
  await page.getByRole("radio", { name: /WRITE/ }).last().check();
  const command = '/forge frontend-architect "Owns \\"rendering\\" strategy. Does NOT touch infra." --perm WRITE';
  await expect(page.getByTestId("forge-command")).toHaveText(command);
  await begin.click();
  await expect(page.getByRole("button", { name: "Copied /forge" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(command);
  await expect(page.getByRole("button", { name: "Begin forge" })).toBeVisible();
});
