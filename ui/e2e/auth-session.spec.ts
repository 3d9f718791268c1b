import { expect, test } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";

test.afterEach(async ({ request }) => clearFaults(request));

test("a 401 from the product API signs out and shows the expiry note once", async ({ page }) => {
  await signInByApi(page, uniqueEmail("expire"));
  await armFault(page.request, { path: "/v1/health", status: 401, times: 1 });
  // A fresh view of the status queries asks the service at once.
  await page.goto("/projects");
  await expect(page).toHaveURL(/\/welcome$/);
  await expect(page.getByText("Your session expired — sign in again to continue.")).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("halcyr_auth"))).toBeNull();
  await page.reload();
  await expect(page.getByRole("heading", { name: "Welcome to Halcyr" })).toBeVisible();
  await expect(page.getByText("Your session expired — sign in again to continue.")).toHaveCount(0);
});

test("signed out, an application path goes to the welcome screen", async ({ page }) => {
  await page.goto("/projects");
  await expect(page).toHaveURL(/\/welcome$/);
  await page.goto("/terms");
  await expect(page.getByRole("heading", { name: "Terms" })).toBeVisible();
  await expect(page.locator("[data-topbar]")).toHaveCount(0);
});

test("log out from the account menu ends the session at the service too", async ({ page }) => {
  const { token } = await signInByApi(page, uniqueEmail("logout"));
  await page.getByRole("button", { name: "Account menu" }).click();
  await page.getByRole("menuitem", { name: "Log out" }).click();
  await expect(page).toHaveURL(/\/welcome$/);
  await expect(page.getByRole("heading", { name: "Welcome to Halcyr" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("halcyr_auth"))).toBeNull();
  const me = await page.request.get("/auth/me", { headers: { Authorization: `Bearer ${token}` } });
  expect(me.status()).toBe(401);
});

test("a malformed invite link shows its page instead of a blank window", async ({ page }) => {
  // A truncated UTF-8 escape: the address loads, but the token cannot be decoded.
  await page.goto("/join/%E0%A4");
  await expect(page.getByRole("heading", { name: /Invite/ })).toBeVisible();
});
