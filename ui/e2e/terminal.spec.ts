import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

const control = (page: Page, slug: string, data: Record<string, unknown>) =>
  page.request.post(`/_dev/work-sessions/${slug}/control`, { data: { workspace: workspaceOf(page), ...data } });
const workspaces = new WeakMap<Page, string>();
const workspaceOf = (page: Page) => workspaces.get(page)!;

/** Starts a session from the picker: the first project, a new epic, the feature named after it. */
async function startSession(page: Page, feature: string): Promise<void> {
  await page.goto("/terminal");
  await expect(page.getByText("no session attached")).toBeVisible();
  await page.getByRole("button", { name: "New session" }).click();
  const picker = page.getByRole("dialog", { name: "New session" });
  await expect(picker.getByText("step 1 of 3")).toBeVisible();
  await picker.getByRole("region", { name: "new · project" }).getByRole("button").first().click();
  await expect(picker.getByText("step 2 of 3")).toBeVisible();
  await picker.getByRole("textbox").fill(`Epic ${feature}`);
  await picker.getByRole("textbox").press("Enter");
  await expect(picker.getByText("step 3 of 3")).toBeVisible();
  await picker.getByRole("textbox").fill(feature);
  await picker.getByRole("textbox").press("Enter");
  await expect(picker).toHaveCount(0, { timeout: 30_000 });
  await expect(page.getByRole("tab", { name: new RegExp(feature) })).toBeVisible();
  await expect(status(page).getByText("connected", { exact: true })).toBeVisible({ timeout: 15_000 });
  workspaces.set(page, (await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId)) as string);
}

// The status line sits inside the screen's main region, so it is a plain labelled footer there.
const status = (page: Page) => page.locator('footer[aria-label="session status"]');

const composer = (page: Page) => page.getByRole("textbox", { name: "message" });

test("a session started from the picker answers a turn, runs a real shell, resumes without duplicates, and shows its files and history", async ({ page }) => {
  await signInByApi(page, uniqueEmail("terminal"));
  const feature = `login-${Date.now().toString(36)}`;
  await startSession(page, feature);

  await composer(page).fill("please look at the readme");
  await composer(page).press("Enter");
  const feed = page.locator(".term-tab-pane:not([hidden])");
  await expect(feed.getByText("please look at the readme")).toHaveCount(1);
  // The scripted engine really runs git in the worktree and reports it.
  await expect(feed.getByText(/git status/).first()).toBeVisible({ timeout: 20_000 });

  // The raw shell runs in the same worktree, on the session's branch.
  await page.getByRole("button", { name: "Show raw terminal" }).click();
  await expect(page.locator(".xterm")).toBeVisible();
  await composer(page).fill("git status --short --branch");
  await composer(page).press("Enter");
  await expect(page.locator(".xterm-rows")).toContainText(`ws/${feature}`, { timeout: 15_000 });
  await page.getByRole("button", { name: "Show Halcyr feed" }).click();

  // The agent socket drops; the channel comes back and resumes after the last event it applied.
  expect((await control(page, feature, { action: "drop", channel: "agent" })).ok()).toBe(true);
  await expect(status(page).getByText("connected", { exact: true })).toBeVisible({ timeout: 15_000 });
  await composer(page).fill("and now the tests");
  await composer(page).press("Enter");
  await expect(feed.getByText("and now the tests")).toHaveCount(1);
  await expect(feed.getByText("please look at the readme")).toHaveCount(1);

  // The engine noted the request in notes/requests.md: it shows among the changed files.
  await page.getByRole("button", { name: "worktree ›" }).click();
  const files = page.getByRole("dialog", { name: "worktree files" });
  await expect(files.getByRole("button", { name: /notes\/requests\.md/ })).toBeVisible({ timeout: 15_000 });
  await files.getByRole("button", { name: /notes\/requests\.md/ }).click();
  await expect(files.getByText("please look at the readme")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(files).toHaveCount(0);

  // History search finds the first request and jumps to it.
  await page.getByRole("button", { name: "search" }).click();
  const search = page.getByRole("dialog", { name: "session search" });
  await search.getByRole("combobox", { name: "search this session" }).fill("readme");
  await expect(search.getByRole("option").first()).toBeVisible({ timeout: 10_000 });
  await page.keyboard.press("Enter");
  await expect(search).toHaveCount(0);
});

test("close & finish waits out its undo, then shows the close's progress", async ({ page }) => {
  await signInByApi(page, uniqueEmail("closing"));
  const feature = `close-${Date.now().toString(36)}`;
  await startSession(page, feature);
  const tab = page.getByRole("tab", { name: new RegExp(feature) });
  const line = status(page);

  await tab.click({ button: "right" });
  await page.getByRole("menuitem", { name: /Close & finish/ }).click();
  await expect(line.getByText(`Closing ${feature}`)).toBeVisible();
  await line.getByRole("button", { name: "undo" }).click();
  await expect(line.getByText(`Closing ${feature}`)).toHaveCount(0);

  await tab.focus();
  await page.keyboard.press("Shift+F10");
  await page.getByRole("menuitem", { name: /Close & finish/ }).click();
  await expect(line.getByText(`Closing ${feature}`)).toBeVisible();
  await expect(page.getByRole("region", { name: "Close & finish" })).toBeVisible({ timeout: 15_000 });
  await expect(page.getByRole("region", { name: "Close & finish" }).getByRole("listitem")).toHaveCount(5);
});

test("a page of another origin cannot open either terminal socket", async ({ page, baseURL }) => {
  const { token } = await signInByApi(page, uniqueEmail("origin"));
  const ws = baseURL!.replace(/^http/, "ws");
  await page.goto("about:blank");
  const outcomes = await page.evaluate(
    async ({ ws, token }) =>
      Promise.all(
        ["agent", "attach"].map(
          (kind) =>
            new Promise<string>((resolve) => {
              const socket = new WebSocket(`${ws}/v1/terminal/${kind}?session=seeded-history`, ["halcyr.term.v1", `bearer.${token}`]);
              socket.onopen = () => resolve("opened");
              socket.onclose = (e) => resolve(`closed ${e.code}`);
            }),
        ),
      ),
    { ws, token },
  );
  expect(outcomes).toEqual(["closed 1006", "closed 1006"]);
});
