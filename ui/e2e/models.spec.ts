import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";

test.afterEach(async ({ request }) => {
  await clearFaults(request);
});

const card = (page: Page, name: string) => page.getByRole("region", { name, exact: true });

async function openCard(page: Page, name: string) {
  const head = card(page, name).getByRole("button", { name: new RegExp(`^${name}`) });
  if ((await head.getAttribute("aria-expanded")) !== "true") await head.click();
}

async function openModels(page: Page, tag: string) {
  await signInByApi(page, uniqueEmail(tag));
  await page.goto("/models");
  await expect(page.getByRole("heading", { name: /Your accounts\./ })).toBeVisible();
  await expect(card(page, "Anthropic")).toBeVisible();
}

test("a key of my own connects a provider, which pauses and resumes", async ({ page, request }) => {
  await openModels(page, "models-key");
  await page.getByRole("button", { name: /Connect an account/ }).click();
  const sheet = page.getByRole("dialog");
  await expect(sheet.getByRole("heading", { name: "Connect an account" })).toBeVisible();
  await sheet.getByRole("combobox", { name: "Search providers…" }).fill("gpt");
  await page.keyboard.press("Enter");
  await sheet.getByRole("button", { name: /Paste a key/ }).click();
  const key = sheet.getByLabel("key", { exact: true });
  await key.fill("pk-wrong");
  await expect(sheet.getByText("OpenAI keys start with sk-")).toBeVisible();
  await key.fill("sk-e2e-0123456789abcdefWXYZ");
  await expect(sheet.getByText("looks right · nothing is sent until you verify")).toBeVisible();
  await sheet.getByRole("button", { name: "Verify & connect" }).click();
  await expect(sheet.getByText(/spend order applies/)).toBeVisible();
  await sheet.getByRole("button", { name: "Done" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);

  await openCard(page, "OpenAI");
  const openai = card(page, "OpenAI");
  await expect(openai.getByText("1 account · 5 models")).toBeVisible();
  await expect(openai.getByText("sk-…WXYZ")).toBeVisible();
  await expect(openai.getByText("metered key · keychain")).toBeVisible();
  await expect(page.locator("body")).not.toContainText("0123456789abcdef");

  await openai.getByRole("switch", { name: "Pause OpenAI routing" }).click();
  await expect(openai.getByText("1 account · paused · 5 models")).toBeVisible();
  await expect(openai.getByRole("switch", { name: "Resume OpenAI routing" })).toHaveAttribute("aria-checked", "false");

  // A refused resume leaves the account paused and says so under its row.
  await armFault(request, { method: "PATCH", path: "/v1/providers/{provider_id}/accounts/{account_id}", status: 503, times: 1 });
  await openai.getByRole("switch", { name: "Resume OpenAI routing" }).click();
  await expect(openai.getByRole("alert")).toContainText(/^Could not resume OpenAI — .+\. Its routing is unchanged\.$/);
  await expect(openai.getByText("1 account · paused · 5 models")).toBeVisible();

  await openai.getByRole("switch", { name: "Resume OpenAI routing" }).click();
  await expect(openai.getByText("1 account · 5 models")).toBeVisible();
  await expect(openai.getByRole("alert")).toHaveCount(0);

  // The provider's whole routing pauses from a derived account too.
  await openCard(page, "Anthropic");
  const anthropic = card(page, "Anthropic");
  await anthropic.getByRole("switch", { name: "Pause Anthropic routing" }).first().click();
  await expect(anthropic.getByText("2 accounts · paused · 3 models")).toBeVisible();
  await anthropic.getByRole("switch", { name: "Resume Anthropic routing" }).first().click();
  await expect(anthropic.getByText("2 accounts · 3 models")).toBeVisible();
});

test("signing in with a vendor opens its https address, and the code from the callback connects a seat", async ({ page, context }) => {
  // The vendor's sign-in page and callback, caught before they leave the machine.
  await context.route("https://signin.google.example/**", (route) => {
    const state = new URL(route.request().url()).searchParams.get("state") ?? "";
    return route.fulfill({ contentType: "text/html", body: `<!doctype html><title>callback</title><p id="code">grant-e2e#${state}</p>` });
  });
  await openModels(page, "models-signin");
  await page.getByRole("button", { name: /Connect an account/ }).click();
  const sheet = page.getByRole("dialog");
  await sheet.getByRole("combobox", { name: "Search providers…" }).fill("flash");
  await sheet.getByRole("option", { name: /Google/ }).click();
  await sheet.getByRole("button", { name: /Sign in/ }).click();
  await expect(sheet.getByText("Sign in with Google")).toBeVisible();
  const link = sheet.getByRole("link", { name: "Open Google sign-in" });
  await expect(link).toHaveAttribute("href", /^https:\/\/signin\.google\.example\//);
  const [popup] = await Promise.all([page.waitForEvent("popup"), link.click()]);
  const code = (await popup.locator("#code").textContent()) ?? "";
  expect(code).toMatch(/^grant-e2e#.+/);
  await popup.close();

  await sheet.getByLabel("code", { exact: true }).fill(` ${code} `);
  await sheet.getByRole("button", { name: "Complete sign-in" }).click();
  await expect(sheet.getByText("Seat connected")).toBeVisible();
  await expect(sheet.getByText(/^Google seat 1 · pro plan is now a row in the Google group/)).toBeVisible();
  await sheet.getByRole("button", { name: "Done" }).click();

  await openCard(page, "Google");
  const google = card(page, "Google");
  await expect(google.getByText("Google seat 1")).toBeVisible();
  await expect(google.getByText("subscription seat · signed in, not pasted")).toBeVisible();
  await expect(google.getByText("models available")).toBeVisible();
});

test("the usage panel reads the service's counters and keeps the last good answer through a failed refresh", async ({ page, request }) => {
  await openModels(page, "models-usage");
  const usage = page.getByRole("region", { name: "Usage and spend" });
  await expect(usage.getByRole("heading", { name: "calls & sessions by hour · last 7 days" })).toBeVisible();
  await expect(usage.getByText(/outside 08:00–20:00 UTC$/)).toBeVisible();
  await expect(usage.getByText("calls served")).toBeVisible();
  const legend = usage.getByRole("listitem");
  await expect(legend).toHaveText([/^Anthropic \d+%$/, /^Self-hosted \d+%$/]);
  const percents = (await legend.allTextContents()).map((t) => Number(t.match(/(\d+)%$/)![1]));
  expect(percents.reduce((a, b) => a + b, 0)).toBe(100);
  await expect(usage.getByText(/^total this month · \$100\.00 plan \+ \$4\.36 metered/)).toBeVisible();
  await expect(usage.getByText(/^terminal 14 sessions all time · \$6\.50 at API rates across 9 of 14/)).toBeVisible();

  await armFault(request, { method: "GET", path: "/v1/models", status: 500, body: "empty", times: 2 });
  await page.getByRole("button", { name: "Refresh registry" }).click();
  // The last good answer stays on screen while the refresh fails.
  await expect(usage.getByText("calls served")).toBeVisible();
});

test("the models screen and the connect sheet have no serious accessibility violation", async ({ page }) => {
  await openModels(page, "models-axe");
  const serious = async () =>
    (await new AxeBuilder({ page }).analyze()).violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  expect(await serious()).toEqual([]);
  await page.keyboard.press("Control+k");
  await expect(page.getByRole("dialog", { name: "Connect an account" })).toBeVisible();
  expect(await serious()).toEqual([]);
  await page.keyboard.press("Escape");
  await expect(page.getByRole("dialog")).toHaveCount(0);
});
