import { expect, type Page } from "@playwright/test";
import { latestCode, tokenFor } from "./devservice";

export interface SignInOptions {
  /** Finish onboarding with plain choices when the account is new (default true). */
  completeOnboarding?: boolean;
}

/** Types a code into the six boxes of the code step. */
export async function typeCode(page: Page, code: string): Promise<void> {
  await page.getByRole("textbox", { name: "Digit 1" }).focus();
  await page.keyboard.type(code);
}

/**
 * Signs in through the real welcome screen with the code from the devservice's outbox. A new
 * account is taken through onboarding unless told otherwise; the page ends on the home route.
 */
export async function signIn(page: Page, email: string, options: SignInOptions = {}): Promise<{ newUser: boolean }> {
  await page.goto("/welcome");
  await page.getByLabel("Work email").fill(email);
  await page.getByRole("button", { name: "Continue with email" }).click();
  await expect(page.getByRole("heading", { name: "Check your inbox" })).toBeVisible();
  await typeCode(page, await latestCode(page.request, email));
  const profile = page.getByRole("heading", { name: "Tell Halcyr who you are" });
  const home = page.locator("[data-topbar]");
  await expect(profile.or(home)).toBeVisible();
  if (await home.isVisible()) return { newUser: false };
  if (options.completeOnboarding === false) return { newUser: true };
  await page.getByLabel("Your name").fill(email.split("@")[0]);
  await page.getByRole("radio", { name: /Engineer/ }).click();
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByRole("button", { name: "Finish setup" }).click();
  await page.getByRole("button", { name: "Enter Halcyr" }).click();
  await expect(home).toBeVisible();
  return { newUser: true };
}

/**
 * Signs in without the welcome screen: a token from the sign-in API is put where the interface
 * keeps its session, with an onboarded profile, and the home route is opened.
 */
export async function signInByApi(page: Page, email: string): Promise<{ token: string; sub: string }> {
  const { token, sub } = await tokenFor(page.request, email);
  await page.goto("/terms");
  await page.evaluate(
    ({ token, sub, email }) => {
      localStorage.setItem("halcyr_auth", JSON.stringify({ accessToken: token, activeWorkspaceId: "new" }));
      localStorage.setItem("halcyr_user", JSON.stringify({ sub, email, name: "", role: "", focus: [], onboarded: true }));
    },
    { token, sub, email },
  );
  await page.goto("/");
  await expect(page.locator("[data-topbar]")).toBeVisible();
  return { token, sub };
}

/** A fresh address per test, so accounts never collide between tests. */
export function uniqueEmail(tag: string): string {
  return `${tag}.${Date.now().toString(36)}${Math.floor(Math.random() * 1e4)}@kestrow.test`;
}
