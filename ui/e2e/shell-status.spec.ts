import { expect, test, type Page } from "./support/test";
import { setBrainScenario } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";

test.afterEach(async ({ request }) => setBrainScenario(request, "healthy"));

async function openPanel(page: Page) {
  await page.getByRole("button", { name: /^Background status:/ }).click();
  const panel = page.getByRole("dialog", { name: "Background status" });
  await expect(panel).toBeVisible();
  return panel;
}

test("the background status follows the service through its states", async ({ page }) => {
  await signInByApi(page, uniqueEmail("status"));
  const indicator = page.getByRole("button", { name: /^Background status:/ });
  await expect(indicator).toHaveAccessibleName("Background status: online");

  let panel = await openPanel(page);
  await expect(panel.getByRole("heading", { name: "Background" })).toBeVisible();
  await expect(panel).toContainText("3 / 3");
  await expect(panel).toContainText("Everything is up to date. The dot moves only while work is running.");
  // It floats below the top bar, inside the window.
  const bar = (await page.locator("[data-topbar]").boundingBox())!;
  const box = (await panel.boundingBox())!;
  expect(Math.round(box.y - (bar.y + bar.height))).toBe(9);
  expect(box.x + box.width).toBeLessThanOrEqual(page.viewportSize()!.width - 8 + 0.5);
  await page.screenshot({ path: "/tmp/kestrow-status-panel.png" });
  await page.keyboard.press("Escape");
  await expect(panel).toBeHidden();

  const cases: Array<[string, string, string]> = [
    ["rebuilding", "Background status: indexing", "A build is running. The dot moves only while work is running."],
    ["files-behind", "Background status: attention, 1 problem", "Index last built 2d ago and 1 indexable file is still waiting."],
    ["never-indexed", "Background status: online", "This workspace has never been indexed. Publishing into it starts the first build."],
    ["brain-error", "Background status: unknown", "Kestrow could not read the index status, so nothing below it is known."],
    ["service-down", "Background status: offline, 1 problem", "Kestrow cannot reach the daemon. Nothing below can be checked."],
  ];
  for (const [scenario, name, text] of cases) {
    await setBrainScenario(page.request, scenario);
    await page.reload();
    await expect(indicator).toHaveAccessibleName(name, { timeout: 15_000 });
    panel = await openPanel(page);
    await expect(panel).toContainText(text);
    // A press outside closes it.
    await page.mouse.click(10, 300);
    await expect(panel).toBeHidden();
  }
});
