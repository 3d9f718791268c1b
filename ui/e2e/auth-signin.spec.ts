import { expect, test } from "./support/test";
import { latestCode, tokenFor } from "./support/devservice";
import { signIn, typeCode, uniqueEmail } from "./support/signIn";

test.describe("sign-in by e-mailed code", () => {
  test("a new user goes through onboarding to the home route", async ({ page }) => {
    const email = uniqueEmail("new");
    const { newUser } = await signIn(page, email, { completeOnboarding: false });
    expect(newUser).toBe(true);
    await expect(page.getByRole("textbox", { name: "Your name" })).toBeFocused();
    await page.getByLabel("Your name").fill("Noor  Al Haddad");
    const next = page.getByRole("button", { name: "Continue" });
    await expect(next).toBeDisabled();
    await page.getByRole("radio", { name: /Data \/ Research/ }).click();
    await next.click();
    await expect(page.getByRole("heading", { name: "What should Halcyr help with?" })).toBeVisible();
    await page.getByRole("button", { name: /Orchestrate agents/ }).click();
    await page.getByRole("button", { name: /Hand off context/ }).click();
    await page.getByRole("button", { name: "Finish setup" }).click();
    await expect(page.getByRole("heading", { name: "You’re all set, Noor" })).toBeVisible();
    await expect(page.getByRole("list", { name: "Seeded tracks" }).getByRole("listitem")).toHaveText(["agent-orchestration", "h2h-handoff"]);
    await page.screenshot({ path: "/tmp/kestrow-onboarding-ready.png" });
    await page.getByRole("button", { name: "Enter Halcyr" }).click();
    await expect(page).toHaveURL("/");
    await expect(page.locator("[data-topbar]")).toBeVisible();
    const user = await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_user") ?? "null"));
    expect(user).toMatchObject({ email, name: "Noor  Al Haddad", role: "data", focus: ["agents", "handoff"], onboarded: true });
    // The name reached the service, split into first and last name.
    const me = await page.evaluate(async () => {
      const { accessToken } = JSON.parse(localStorage.getItem("halcyr_auth")!);
      return (await fetch("/auth/me", { headers: { Authorization: `Bearer ${accessToken}` } })).json();
    });
    expect(me).toMatchObject({ firstName: "Noor", lastName: "Al Haddad" });
  });

  test("a known user lands on home after the verification pause", async ({ page }) => {
    const email = uniqueEmail("known");
    await tokenFor(page.request, email);
    await page.goto("/welcome");
    await page.screenshot({ path: "/tmp/kestrow-welcome.png" });
    await page.getByLabel("Work email").fill(email);
    await page.getByLabel("Work email").press("Enter");
    await expect(page.getByRole("button", { name: /Resend in \d+s/ })).toBeDisabled();
    await page.screenshot({ path: "/tmp/kestrow-code.png" });
    await typeCode(page, await latestCode(page.request, email));
    await expect(page.getByRole("heading", { name: "Verifying…" })).toBeVisible();
    await expect(page.getByRole("heading", { name: "Verified" })).toBeVisible();
    await expect(page).toHaveURL("/");
    await expect(page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Home" })).toHaveAttribute("aria-current", "page");
    const session = await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!));
    expect(typeof session.accessToken).toBe("string");
    // The service named the workspace it chose, and the interface adopted it.
    await expect.poll(async () => (await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!))).activeWorkspaceId).not.toBe("new");
  });

  test("a wrong code clears the boxes and shows the service's reason", async ({ page }) => {
    const email = uniqueEmail("wrong");
    await page.goto("/welcome");
    await page.getByLabel("Work email").fill(email);
    await page.getByRole("button", { name: "Continue with email" }).click();
    const code = await latestCode(page.request, email);
    const wrong = code.replace(/^./, (d) => String((Number(d) + 1) % 10));
    const refusal = page.waitForResponse((r) => r.url().endsWith("/auth/verify-code") && r.request().method() === "POST");
    await typeCode(page, wrong);
    const answer = await refusal;
    expect(answer.status()).toBe(400);
    const { detail } = (await answer.json()) as { detail: string };
    expect(detail).toMatch(/^That code is not correct\. \d+ tries? left\.$/);
    // The alert says exactly what the service said.
    await expect(page.getByRole("alert")).toHaveText(detail);
    for (let i = 1; i <= 6; i++) await expect(page.getByRole("textbox", { name: `Digit ${i}` })).toHaveValue("");
    await expect(page.getByRole("textbox", { name: "Digit 1" })).toBeFocused();
    // The right code still works afterwards.
    await typeCode(page, code);
    await expect(page.getByRole("heading", { name: "Tell Halcyr who you are" })).toBeVisible();
  });

  test("pasting the code fills all boxes and verifies", async ({ page, context }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const email = uniqueEmail("paste");
    await page.goto("/welcome");
    await page.getByLabel("Work email").fill(email);
    await page.getByRole("button", { name: "Continue with email" }).click();
    const code = await latestCode(page.request, email);
    await page.evaluate((text) => navigator.clipboard.writeText(text), `Your code: ${code.slice(0, 3)}-${code.slice(3)}`);
    await page.getByRole("textbox", { name: "Digit 4" }).focus();
    await page.keyboard.press("Control+V");
    await expect(page.getByRole("heading", { name: "Tell Halcyr who you are" })).toBeVisible();
  });
});
