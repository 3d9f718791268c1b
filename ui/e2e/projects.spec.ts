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

  await rail(page).getByRole("button", { name: "New project" }).click();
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
  await expect(rail(page).getByRole("region", { name: "#trading" }).getByText("1 product · 0 worktrees · 0%")).toBeVisible();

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
  await group.getByRole("button", { name: /payments-desk/ }).click();
  await expect(group.getByText("Customer Portal!")).toBeVisible();
});

test("an epic is filed under another capability by dragging it there", async ({ page }) => {
  await signInByApi(page, uniqueEmail("projects-drag"));
  await openProjects(page);
  const pane = page.getByRole("article", { name: "Halcyr Core" });
  const source = pane.getByRole("region", { name: "Spend caps capability" });
  const target = pane.getByRole("region", { name: "Model choice capability" });
  const head = source.locator("[data-epic='budget-alerts'] .pj-epic__head");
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
  await page.setViewportSize({ width: 420, height: 860 });
  await signInByApi(page, uniqueEmail("projects-narrow"));
  await page.goto("/projects");
  await expect(page.getByRole("heading", { level: 1, name: "Channels" })).toBeVisible();
  await page.getByRole("link", { name: /Halcyr Core/ }).click();
  await expect(page).toHaveURL(/\/projects\/halcyr-core$/);
  await page.getByRole("link", { name: /Routing/ }).click();
  await expect(page).toHaveURL(/\/projects\/halcyr-core\/products\/routing$/);
  const modelChoice = page.getByRole("region", { name: "Model choice" });
  await expect(modelChoice.getByText("2 epics")).toBeVisible();
  await expect(modelChoice.getByText("route-scoring")).toBeVisible();
  await page.goto("/projects/halcyr-core/products/nothing");
  await expect(page.getByText("Product not found.")).toBeVisible();
});
