import type { Locator } from "@playwright/test";
import { expect, test } from "./support/test";
import { signIn, signInByApi, uniqueEmail } from "./support/signIn";

test("the account menu shows who is signed in and opens the panel tabs", async ({ page }) => {
  const email = uniqueEmail("menu");
  await signIn(page, email, { completeOnboarding: false });
  await page.getByLabel("Your name").fill("Mira Okafor");
  await page.getByRole("radio", { name: /Engineer/ }).click();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Finish setup" }).click();
  await page.getByRole("button", { name: "Enter Halcyr" }).click();

  const avatar = page.getByRole("button", { name: "Account menu" });
  await expect(avatar).toHaveText("MO");
  await avatar.click();
  const menu = page.getByRole("menu", { name: "Account" });
  await expect(menu).toContainText("Mira Okafor");
  await expect(menu).toContainText(email);
  await expect(page.getByRole("menuitem", { name: "Profile" })).toBeFocused();
  await page.screenshot({ path: "/tmp/kestrow-account-menu.png" });
  await page.keyboard.press("Escape");
  await expect(menu).toBeHidden();
  await expect(avatar).toBeFocused();

  await avatar.click();
  await page.getByRole("menuitem", { name: "API keys" }).click();
  await expect(menu).toBeHidden();
  const panel = page.getByRole("dialog", { name: "Account" });
  await expect(panel.getByRole("button", { name: "API keys" })).toHaveAttribute("aria-current", "page");
  await page.keyboard.press("Escape");
  await expect(panel).toBeHidden();
});

test("shortcuts: settings with Ctrl+, and home with Ctrl+Shift+J", async ({ page }) => {
  await signInByApi(page, uniqueEmail("keys"));
  await page.getByRole("link", { name: "Projects" }).click();
  await expect(page.getByRole("heading", { name: "Projects" })).toBeVisible();
  await page.keyboard.press("Control+Comma");
  const panel = page.getByRole("dialog", { name: "Account" });
  await expect(panel.getByRole("button", { name: "Settings" })).toHaveAttribute("aria-current", "page");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Control+Shift+J");
  await expect(page).toHaveURL("/");
});

test("routes: tabs, redirects and the panel routes", async ({ page }) => {
  await signInByApi(page, uniqueEmail("routes"));
  const nav = page.getByRole("navigation", { name: "Main" });
  const heading = (name: string | RegExp) => page.getByRole("heading", { level: 1, name, exact: typeof name === "string" });
  // Each tab's screen: by its heading, or, for the flow screen (headed by the flow on show), by its editor switch.
  const tabs: Array<[string, Locator]> = [
    ["Terminal", heading("Terminal")],
    ["Flow", page.getByRole("button", { name: "Edit", exact: true })],
    ["Agents", heading("Agents")],
    ["Models", heading(/^Your accounts\./)],
  ];
  for (const [tab, shown] of tabs) {
    await nav.getByRole("link", { name: tab }).click();
    await expect(shown).toBeVisible();
    await expect(nav.getByRole("link", { name: tab })).toHaveAttribute("aria-current", "page");
  }
  await page.goto("/providers");
  await expect(page).toHaveURL("/models");
  await page.goto("/runs/r%2F1");
  // An unknown run opens the console's error screen.
  await expect(page.getByRole("link", { name: "← back to home" })).toBeVisible();
  await expect(nav.locator("[aria-current]")).toHaveCount(0);
  await page.goto("/settings");
  await expect(page).toHaveURL("/");
  await expect(page.getByRole("dialog", { name: "Account" }).getByRole("button", { name: "Settings" })).toHaveAttribute("aria-current", "page");
  await page.goto("/nowhere");
  await expect(page).toHaveURL("/");
});

test("the inbound button counts the waiting hand-off", async ({ page }) => {
  await signInByApi(page, uniqueEmail("inbound"));
  const inbound = page.getByRole("button", { name: "Inbound · 1 parcel" });
  await expect(inbound).toBeVisible();
  await inbound.click();
  await expect(page.getByRole("dialog", { name: "Inbound hand-offs" })).toBeVisible();
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Hand off context" }).click();
  await expect(page.getByRole("dialog", { name: "Hand off context" })).toBeVisible();
});

test("a signed-in user who has not finished onboarding is sent to the welcome screen", async ({ page }) => {
  await signInByApi(page, uniqueEmail("half"));
  await page.evaluate(() => localStorage.removeItem("halcyr_user"));
  await page.goto("/");
  await expect(page).toHaveURL(/\/welcome$/);
});
