import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

async function seriousViolations(page: Page) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

test("the welcome screen has no serious accessibility violation", async ({ page }) => {
  await page.goto("/welcome");
  await expect(page.getByRole("heading", { name: "Welcome to Halcyr" })).toBeVisible();
  expect(await seriousViolations(page)).toEqual([]);
});

test("the home screen has no serious accessibility violation", async ({ page }) => {
  await signInByApi(page, uniqueEmail("axe"));
  await expect(page.locator(".screen-area")).not.toBeEmpty();
  await expect(page.getByRole("button", { name: /^Background status: online/ })).toBeVisible();
  await page.screenshot({ path: "/tmp/kestrow-home.png" });
  expect(await seriousViolations(page)).toEqual([]);
});
