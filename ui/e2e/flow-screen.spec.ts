import AxeBuilder from "@axe-core/playwright";
import type { Page } from "@playwright/test";
import { expect, test } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { DEFAULT_CONTROLS, runControls } from "./runs-steps";

test.afterEach(async ({ request }) => {
  await runControls(request, DEFAULT_CONTROLS);
});

const overview = (page: Page) => page.getByRole("region", { name: "Flow overview" });

test("a brief is gathered, planned, opened on the flow, run, and its steps light up", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("flow-brief"));
  await runControls(request, { step_ms: 150 });
  await page.goto("/tasks/new?project=core&epic=EP-1");
  await expect(page.getByRole("heading", { name: "What do you need done?" })).toBeVisible();
  const launch = page.getByRole("button", { name: "Build & run →" });
  await expect(launch).toBeDisabled();

  await page.getByRole("textbox", { name: "Task brief" }).fill("Fix the crash when signing in");
  await launch.click();
  const progress = page.getByRole("dialog", { name: "Assembling the route…" });
  await expect(progress).toContainText("Vector base · ");
  await expect(progress).toContainText("Classified · E6 defect fix · by LLM");

  await expect(page).toHaveURL(/\/flow$/, { timeout: 20_000 });
  await expect(page.getByRole("heading", { name: "Fix the crash when signing in" })).toBeVisible();
  await expect(page.getByText("in core › EP-1")).toBeVisible();
  await expect(overview(page).getByText("Root cause")).toBeVisible({ timeout: 10_000 });
  await expect(overview(page).getByRole("region", { name: "Estimated cost" })).toContainText("/ run");
  // The gathered context travels with the task: the brief sheet lists it.
  await page.getByRole("button", { name: "Edit" }).click();
  await page.getByRole("button", { name: "Open the task brief" }).click();
  const sheet = page.getByRole("dialog", { name: "Task brief" });
  await expect(sheet.getByRole("list", { name: "Context" })).toContainText("crash.ts");
  await sheet.getByRole("button", { name: "◂ Back to editor" }).click();
  await page.getByRole("button", { name: "Edit" }).click();

  await page.getByRole("button", { name: "Run", exact: true }).click();
  await expect(page).toHaveURL(/\/runs\/run_[0-9a-f]+$/);
  const runId = page.url().split("/").at(-1)!;

  // Back on the flow, the running run is followed on the steps it was started from.
  await page.goBack();
  await expect(page.getByRole("link", { name: "Console" })).toHaveAttribute("href", `/runs/${runId}`);
  await expect(overview(page).locator('[data-node="s1"]')).toHaveAttribute("data-state", /active|done/);
  await expect(page.getByRole("button", { name: "↺ Reset" })).toBeVisible({ timeout: 30_000 });
  await expect(overview(page).locator('[data-state="done"]')).toHaveCount(4);
  await page.getByRole("button", { name: "↺ Reset" }).click();
  await expect(page.getByRole("button", { name: "Run", exact: true })).toBeVisible();
});

test("a saved flow picked in the launcher takes the brief and runs from the flow screen", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("flow-saved"));
  await runControls(request, { step_ms: 150 });
  await page.goto("/tasks/new");
  await page.getByRole("button", { name: /Run on/ }).click();
  await page.getByRole("option", { name: /Release notes/ }).click();
  await page.getByRole("textbox", { name: "Task brief" }).fill("Notes for 2.4");
  await page.getByRole("button", { name: "Run on flow →" }).click();

  await expect(page).toHaveURL(/\/flow$/, { timeout: 15_000 });
  await expect(page.getByRole("heading", { name: "Release notes" })).toBeVisible();
  await expect(overview(page)).toContainText("Notes for 2.4");

  // Edit on the canvas and save under a new title; after a reload the latest saved flow is the one on show.
  await page.getByRole("button", { name: "Edit" }).click();
  await page.getByRole("textbox", { name: "Flow title" }).fill("Release notes 2.4");
  const card = (name: string) => page.getByRole("group", { name, exact: true });
  // A step is added, connected to the result from the keyboard, then deleted with its connection.
  await page.getByRole("button", { name: "Add step" }).click();
  await card("New step").getByRole("button", { name: "Connect from New step" }).press("Enter");
  const result = page.locator(".node-card--output");
  const resultName = (await result.getAttribute("aria-label"))!;
  await result.getByRole("button", { name: /^Connect from / }).press("Enter");
  const joined = page.getByRole("button", { name: `Remove connection New step → ${resultName}` });
  await expect(joined).toHaveCount(1);
  await card("New step").getByRole("button", { name: "Delete New step" }).click();
  await expect(card("New step")).toHaveCount(0);
  await expect(joined).toHaveCount(0);
  // A step's agent changes through its chip.
  const firstStep = page.locator(".node-card--action").first();
  await firstStep.getByRole("button", { name: /^Agent: .*\. Change agent$/ }).click();
  await page.getByRole("dialog", { name: "Run as agent" }).getByRole("radio", { name: "QA Backend" }).click();
  await expect(firstStep.getByRole("button", { name: "Agent: QA Backend. Change agent" })).toBeVisible();
  // A blank module opens into its own sub-flow; Escape comes back up.
  await page.getByRole("button", { name: "Add module" }).click();
  await page.getByRole("dialog", { name: "Insert module" }).getByRole("button", { name: /Blank module/ }).click();
  await card("Module").getByRole("button", { name: "Open Module sub-flow" }).click();
  await expect(page.getByRole("navigation", { name: "Module levels" })).toContainText("Depth 1 · open a block to go deeper · Esc to go up");
  await page.keyboard.press("Escape");
  await expect(page.getByRole("navigation", { name: "Module levels" })).toHaveCount(0);
  await page.getByRole("button", { name: "⤓ Save flow" }).click();
  await expect(page.getByRole("button", { name: "Saved", exact: true })).toBeVisible();
  await page.reload();
  await expect(page.getByRole("heading", { name: "Release notes 2.4" })).toBeVisible();
  // The module kept the sub-flow it was opened into: the overview opens it too.
  await expect(overview(page).getByRole("button", { name: "Open Module" })).toHaveCount(1);
  await page.getByRole("button", { name: "Saved flows ▾" }).click();
  const picker = page.getByRole("dialog", { name: "Saved flows" });
  await expect(picker.getByRole("listitem").filter({ hasText: "Release notes 2.4" })).toContainText("· current");
  await page.keyboard.press("Escape");
  await expect(picker).toHaveCount(0);

  await page.getByRole("button", { name: "Run", exact: true }).click();
  await expect(page).toHaveURL(/\/runs\/run_[0-9a-f]+$/);
  await expect(page.getByRole("navigation", { name: "Stages" }).getByRole("button", { name: "Draft the notes" })).toBeVisible();
});

test("the launcher and the flow screen have no serious accessibility violation", async ({ page }) => {
  await signInByApi(page, uniqueEmail("flow-axe"));
  const serious = async () =>
    (await new AxeBuilder({ page }).analyze()).violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  await page.goto("/tasks/new");
  await expect(page.getByRole("heading", { name: "What do you need done?" })).toBeVisible();
  expect(await serious()).toEqual([]);
  await page.goto("/flow");
  await expect(overview(page)).toBeVisible();
  await page.getByRole("button", { name: "Saved flows ▾" }).click();
  expect(await serious()).toEqual([]);
});
