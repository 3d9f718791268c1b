import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

async function seriousViolations(page: Page) {
  const result = await new AxeBuilder({ page }).include(".account-sheet").analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

async function openFromMenu(page: Page, item: "Profile" | "Settings") {
  await page.getByRole("button", { name: "Account menu" }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

test("settings apply at once and are kept after a reload", async ({ page }) => {
  await signInByApi(page, uniqueEmail("prefs"));
  await openFromMenu(page, "Settings");
  const sheet = page.getByRole("dialog", { name: "Account" });
  await expect(sheet.getByRole("heading", { name: "Settings" })).toBeVisible();
  await page.screenshot({ path: "/tmp/kestrow-account-settings.png" });
  expect(await seriousViolations(page)).toEqual([]);

  const motion = sheet.getByRole("switch", { name: "Reduce motion" });
  await expect(motion).toHaveAttribute("aria-checked", "false");
  await motion.click();
  await expect(motion).toHaveAttribute("aria-checked", "true");
  await expect(page.locator("html")).toHaveClass(/\breduce-motion\b/);
  await sheet.getByRole("radiogroup", { name: "Dictation language" }).getByRole("radio", { name: "EN" }).check();
  await sheet.getByRole("radiogroup", { name: "Theme" }).getByRole("radio", { name: "Dim" }).focus();
  await page.keyboard.press("ArrowRight");
  await expect(sheet.getByRole("radio", { name: "System" })).toBeChecked();
  await page.keyboard.press("Escape");
  await expect(sheet).toBeHidden();

  await page.reload();
  await expect(page.locator("[data-topbar]")).toBeVisible();
  await expect(page.locator("html")).toHaveClass(/\breduce-motion\b/);
  await openFromMenu(page, "Settings");
  await expect(sheet.getByRole("switch", { name: "Reduce motion" })).toHaveAttribute("aria-checked", "true");
  await expect(sheet.getByRole("radio", { name: "EN" })).toBeChecked();
  await expect(sheet.getByRole("radio", { name: "System" })).toBeChecked();
  await sheet.getByRole("switch", { name: "Reduce motion" }).click();
  await expect(page.locator("html")).not.toHaveClass(/\breduce-motion\b/);
});

test("editing the name saves it at the service and the avatars follow", async ({ page }) => {
  const { token } = await signInByApi(page, uniqueEmail("name"));
  await page.goto("/account");
  await expect(page).toHaveURL("/");
  const sheet = page.getByRole("dialog", { name: "Account" });
  await expect(sheet.getByRole("button", { name: "Profile" })).toHaveAttribute("aria-current", "page");
  await expect(sheet.getByText("verified")).toBeVisible();
  await page.screenshot({ path: "/tmp/kestrow-account-profile.png" });
  expect(await seriousViolations(page)).toEqual([]);

  await sheet.getByRole("textbox", { name: "Full name" }).fill("   Ada King Lovelace");
  await sheet.getByRole("textbox", { name: "Role" }).fill("Staff engineer");
  await expect(sheet.locator(".account-nav .avatar")).toHaveText("AK");
  await sheet.getByRole("button", { name: "Save changes" }).click();
  await expect(page.getByRole("status").filter({ hasText: "Profile saved" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Account menu" })).toHaveText("AK");

  const me = await page.request.get("/auth/me", { headers: { Authorization: `Bearer ${token}` } });
  expect(await me.json()).toMatchObject({ firstName: "Ada", lastName: "King Lovelace" });

  await page.keyboard.press("Escape");
  await page.reload();
  await openFromMenu(page, "Profile");
  await expect(sheet.getByRole("textbox", { name: "Full name" })).toHaveValue("Ada King Lovelace");
  await expect(sheet.getByRole("textbox", { name: "Role" })).toHaveValue("Staff engineer");
  await sheet.getByRole("textbox", { name: "Full name" }).fill("Someone Else");
  await sheet.getByRole("button", { name: "Cancel" }).click();
  await expect(sheet.getByRole("textbox", { name: "Full name" })).toHaveValue("Ada King Lovelace");

  await sheet.getByRole("button", { name: "API keys" }).click();
  await expect(sheet.getByRole("button", { name: "Create new key — coming soon" })).toBeDisabled();
  expect(await seriousViolations(page)).toEqual([]);
});
