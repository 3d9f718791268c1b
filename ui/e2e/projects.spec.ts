import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

const toast = (page: Page, text: string) => expect(page.getByText(text, { exact: true })).toBeVisible();
const rail = (page: Page) => page.getByRole("navigation", { name: "Tracks" });

async function openProjects(page: Page) {
  await page.goto("/projects");
  await expect(rail(page)).toBeVisible();
}

test("a project gets a product, a capability and an epic, and moves with its renamed channel", async ({ page }) => {
  await signInByApi(page, uniqueEmail("projects"));
  await openProjects(page);
  await expect(page.getByRole("heading", { level: 2, name: "Halcyr Core" })).toBeVisible();

  await rail(page).getByRole("button", { name: "New project", exact: true }).click();
  const create = page.getByRole("dialog", { name: "Create project" });
  await create.getByLabel("Name").fill("Customer Portal!");
  await expect(create.getByLabel("Slug")).toHaveValue("customer-portal");
  await create.getByLabel("Slug").fill("cp");
  await create.getByRole("textbox", { name: "Channel" }).fill("  #Trading ");
  await expect(create.getByRole("button", { name: "Create project" })).toBeDisabled();
  await create.getByLabel("Slug").fill("customer-portal");
  await create.getByRole("button", { name: "Create project" }).click();
  await toast(page, "Created Customer Portal!");
  await expect(create).toHaveCount(0);
  const pane = page.getByRole("article", { name: "Customer Portal!" });
  await expect(pane.getByText("No products yet — a product is a deliverable surface inside this track.")).toBeVisible();

  await pane.getByRole("button", { name: "New product" }).click();
  const product = page.getByRole("dialog", { name: "New product" });
  await product.getByLabel("Product name").fill("Checkout");
  await product.getByRole("button", { name: "Add product" }).click();
  await toast(page, "Created Checkout");
  const block = pane.getByRole("region", { name: "Checkout product" });
  await block.getByRole("button", { name: "New capability" }).click();
  const capability = page.getByRole("dialog", { name: "New capability" });
  await capability.getByLabel("Capability name").fill("Payments");
  await capability.getByLabel("Maturity").selectOption("active");
  await capability.getByRole("button", { name: "Add capability" }).click();
  await toast(page, "Created Payments");
  const payments = block.getByRole("region", { name: "Payments capability" });
  await expect(payments.getByText("active · 0 epics")).toBeVisible();

  await payments.getByRole("button", { name: "New epic" }).click();
  const epic = page.getByRole("dialog", { name: "Create epic" });
  await epic.getByLabel("Title").fill("Card vault");
  await epic.getByLabel("Sub-area").fill("payments");
  await epic.getByRole("button", { name: "Create epic" }).click();
  await toast(page, "Created card-vault");
  await expect(payments.getByText("active · 1 epic")).toBeVisible();
  await expect(payments.getByText("Card vault")).toBeVisible();
  await expect(payments.getByText("No tasks yet — describe what you need done and Halcyr routes it.")).toBeVisible();

  // The epic moves through its lifecycle from its menu.
  await payments.getByRole("button", { name: "Epic actions" }).click();
  await page.getByRole("menuitemradio", { name: "in-flight" }).click();
  await toast(page, "card-vault → in-flight");
  const trading = rail(page).getByRole("region", { name: "#trading" });
  await trading.getByRole("button", { name: /^# trading/ }).click();
  await expect(trading.getByText("1 product · 0 worktrees · 0%")).toBeVisible();

  const results = await new AxeBuilder({ page }).include(".pj-screen").analyze();
  expect(results.violations.filter((v) => v.impact === "serious" || v.impact === "critical")).toEqual([]);

  // Renaming the channel in settings moves its project.
  await page.goto("/workspace/settings");
  const channels = page.getByRole("region", { name: /^Channels · / });
  await channels.getByLabel("Channel name trading").fill("payments desk");
  await channels.getByLabel("Channel name trading").press("Enter");
  await toast(page, "Renamed to #payments-desk — 1 project moved");
  await openProjects(page);
  const group = rail(page).getByRole("region", { name: "#payments-desk" });
  await group.getByRole("button", { name: /^# payments-desk/ }).click();
  await expect(group.getByText("Customer Portal!")).toBeVisible();
});

test("an epic is filed under another capability by dragging it there", async ({ page }) => {
  await signInByApi(page, uniqueEmail("projects-drag"));
  // Both capabilities must be on screen for the pointer to reach them.
  await page.setViewportSize({ width: 1400, height: 1800 });
  await openProjects(page);
  const pane = page.getByRole("article", { name: "Halcyr Core" });
  const source = pane.getByRole("region", { name: "Spend caps capability" });
  const target = pane.getByRole("region", { name: "Model choice capability" });
  const head = source.locator("[data-epic='budget-alerts'] .pj-epic__head");
  await target.scrollIntoViewIfNeeded();
  const from = (await head.boundingBox())!;
  const to = (await target.boundingBox())!;
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 12, { steps: 3 });
  await page.mouse.move(from.x + from.width / 2, to.y + to.height / 2, { steps: 8 });
  await expect(target).toHaveClass(/pj-capability--target/);
  await page.mouse.up();
  await expect(target.locator("[data-epic='budget-alerts']")).toBeVisible();
  await expect(source.locator("[data-epic='budget-alerts']")).toHaveCount(0);
});

test("the narrow screens list projects by channel and open a product", async ({ page }) => {
  await signInByApi(page, uniqueEmail("projects-narrow"));
  await page.setViewportSize({ width: 420, height: 860 });
  await page.goto("/projects");
  await expect(page.getByRole("heading", { level: 1, name: "Channels" })).toBeVisible();
  await page.getByRole("link", { name: /Halcyr Core/ }).click();
  await expect(page).toHaveURL(/\/projects\/halcyr-core$/);
  await page.getByRole("link", { name: /Routing/ }).click();
  await expect(page).toHaveURL(/\/projects\/halcyr-core\/products\/routing$/);
  const modelChoice = page.getByRole("region", { name: "Model choice" });
  await expect(modelChoice.getByText("2 epics")).toBeVisible();
  await expect(modelChoice.locator(".pj-nepic__head").getByText("route-scoring", { exact: true })).toBeVisible();
  await page.goto("/projects/halcyr-core/products/nothing");
  await expect(page.getByText("Product not found.")).toBeVisible();
});

test("an integration is connected, refused first, and its repositories join the working set", async ({ page }) => {
  await signInByApi(page, uniqueEmail("projects-integrations"));
  await openProjects(page);
  await rail(page).getByRole("button", { name: /^# docs/ }).click();
  await rail(page).getByRole("button", { name: /Docs Site/ }).click();
  const pane = page.getByRole("article", { name: "Docs Site" });
  await pane.getByRole("button", { name: "Add integration" }).click();
  await page.getByRole("dialog", { name: "Add integration" }).getByRole("button", { name: /GitLab/ }).click();
  const dialog = page.getByRole("dialog", { name: "GitLab" });
  await expect(dialog.getByText("Not connected — test before adding")).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Add & connect" })).toBeDisabled();
  await dialog.getByLabel("API token").fill("short");
  await dialog.getByRole("button", { name: "Add & connect" }).click();
  await toast(page, "GitLab: The API token was refused by GitLab.");
  await expect(dialog.getByText("Connection error")).toBeVisible();
  await dialog.getByLabel("API token").fill("glpat-e2e-0123456789abcdef");
  await dialog.getByRole("button", { name: "Add & connect" }).click();
  await toast(page, "GitLab connected");
  await expect(dialog).toHaveCount(0);
  const row = pane.getByRole("button", { name: /GitLab/ });
  await expect(row).toContainText("connected");
  await expect(pane).not.toContainText("0123456789");

  // Reopened, it offers its repositories; tracking two with the same name keeps the names apart.
  await row.click();
  const reopened = page.getByRole("dialog", { name: "GitLab" });
  await expect(reopened.getByLabel("API token")).toHaveAttribute("placeholder", /^API token stored \(glpa…cdef\) — paste to replace$/);
  await reopened.getByLabel("Filter repositories").fill("indexer");
  await reopened.getByRole("checkbox", { name: "indexer", exact: true }).first().check();
  await expect(reopened.getByText("primary", { exact: true })).toBeVisible();
  await reopened.getByRole("checkbox", { name: "indexer", exact: true }).nth(1).check();
  await expect(reopened.getByLabel("Branch for shared-indexer")).toBeVisible();
  await expect(reopened.getByText(/^first picked repo is the primary/)).toBeVisible();
  const saved = await page.evaluate(async () => {
    const auth = JSON.parse(localStorage.getItem("halcyr_auth")!) as { accessToken: string; activeWorkspaceId: string };
    const res = await fetch("/v1/projects/docs-site/repos", { headers: { Authorization: `Bearer ${auth.accessToken}`, "X-Halcyr-Workspace": auth.activeWorkspaceId } });
    return ((await res.json()) as { repos: { name: string; role: string }[] }).repos;
  });
  expect(saved.map((r) => [r.name, r.role])).toEqual([
    ["indexer", "primary"],
    ["shared-indexer", "warm"],
  ]);
});
