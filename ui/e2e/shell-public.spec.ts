import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

async function seriousViolations(page: Page) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

const PAGES: Array<[string, string | RegExp]> = [
  ["/terms", "Terms of Use"],
  ["/privacy", "Privacy Policy"],
  ["/download", /^Run Halcyr natively on your Mac\.$/],
];

for (const signedIn of [false, true]) {
  test(`the public pages open without the application frame, ${signedIn ? "signed in" : "signed out"}`, async ({ page }) => {
    if (signedIn) await signInByApi(page, uniqueEmail("public"));
    for (const [path, title] of PAGES) {
      await page.goto(path);
      await expect(page).toHaveURL(path);
      await expect(page.getByRole("heading", { level: 1, name: title })).toBeVisible();
      await expect(page.locator("[data-topbar]")).toHaveCount(0);
      if (!signedIn) expect(await seriousViolations(page)).toEqual([]);
    }
    await page.getByRole("link", { name: "Open web app" }).click();
    await expect(signedIn ? page.locator("[data-topbar]") : page.getByRole("heading", { name: "Welcome to Halcyr" })).toBeVisible();

    await page.goto("/privacy");
    await page.getByRole("link", { name: "Back to welcome" }).click();
    await expect(page).toHaveURL(/\/welcome$/);
  });
}

test("the welcome screen leads to the legal pages and the download page", async ({ page }) => {
  await page.goto("/welcome");
  await page.getByRole("link", { name: "Terms" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Terms of Use" })).toBeVisible();
  await expect(page.getByRole("heading", { level: 2 }).first()).toHaveText("Use of Halcyr");
  await page.getByRole("link", { name: "Back", exact: true }).click();
  await page.getByRole("link", { name: "↓ Download the Mac app" }).click();
  await expect(page).toHaveURL("/download");
  await page.getByRole("link", { name: "Back to sign in" }).click();
  await expect(page).toHaveURL(/\/welcome$/);
});

test("the download page copies the command, and says so when the clipboard refuses", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.goto("/download");
  await page.screenshot({ path: "/tmp/kestrow-download.png", fullPage: true });
  const notice = page.getByRole("status");
  await page.getByRole("button", { name: "Copy command" }).click();
  await expect(notice).toHaveText("Command copied");
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("xattr -dr com.apple.quarantine /Applications/Halcyr.app");

  await page.evaluate(() => Object.defineProperty(navigator, "clipboard", { value: undefined }));
  await page.getByRole("button", { name: "Copy command" }).click();
  await expect(notice).toHaveText("Copy failed — select and copy the command");
  await expect(notice).toBeEmpty();

  const link = page.getByRole("link", { name: "Download for Apple Silicon" });
  await expect(link).toHaveAttribute("download", "Halcyr_0.2.17_aarch64.dmg");
  await page.getByRole("link", { name: "Changelog" }).click();
  await expect(page.locator("#version-history")).toBeInViewport();
  await expect(page.locator("#version-history li").first()).toContainText("CURRENT");
});
