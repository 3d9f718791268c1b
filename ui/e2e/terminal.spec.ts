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

/** Detaches a tab through the menu its "×" opens. */
async function detach(page: Page, slug: string): Promise<void> {
  await page.getByRole("button", { name: `session menu ${slug}` }).click();
  await page.getByRole("menu", { name: slug }).getByRole("menuitem", { name: /Detach/ }).click();
}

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
  // The close's progress shows on the side panel's session tab, which the close opens.
  await expect(page.getByRole("complementary", { name: "side panel" }).getByRole("region", { name: "Close & finish" })).toBeVisible({ timeout: 15_000 });
  await expect(page.getByRole("region", { name: "Close & finish" }).getByRole("listitem")).toHaveCount(5);
});

test("the side panel shows the session's tracker and contents, its branches and the workspace's sessions", async ({ page }) => {
  await signInByApi(page, uniqueEmail("sidepanel"));
  const feature = `panel-${Date.now().toString(36)}`;
  await startSession(page, feature);
  await composer(page).fill("add a login page");
  await composer(page).press("Enter");
  const feed = page.locator(".term-tab-pane:not([hidden])");
  await expect(feed.getByText(/noted your request/).first()).toBeVisible({ timeout: 20_000 });

  // The session tab: the goal and plan the engine reported, the contents, the requests.
  await page.keyboard.press("Control+i");
  const panel = page.getByRole("complementary", { name: "side panel" });
  await expect(panel.getByRole("heading", { name: /^Session/ })).toBeVisible();
  await expect(panel.locator("p", { hasText: "Goal" })).toContainText("add a login page", { timeout: 20_000 });
  await expect(panel.getByText("3 tasks · 3 done · 0 verified, 3 unchecked")).toBeVisible();
  await expect(panel.getByRole("tree")).toBeVisible();
  await expect(panel.getByRole("region", { name: "Your requests" })).toContainText("add a login page");

  // A verification note becomes a scenario of the plan.
  await panel.getByRole("textbox", { name: "add a verification note" }).fill("a wrong password is refused");
  await panel.getByRole("textbox", { name: "add a verification note" }).press("Enter");
  await expect(panel.getByRole("region", { name: "Verification plan" })).toContainText("a wrong password is refused", { timeout: 15_000 });

  // The agent tree: the base branch and the session's own, current.
  await page.keyboard.press("Control+g");
  await expect(panel.getByRole("heading", { name: /^Agent tree/ })).toBeVisible();
  await expect(panel.getByRole("list", { name: "branches" })).toContainText(`ws/${feature}`, { timeout: 15_000 });
  await expect(panel.getByRole("list", { name: "branches" })).toContainText("baseline");

  // The workspace graph lists the session; Escape closes the panel.
  await panel.getByRole("tab", { name: "workspace" }).click();
  await expect(panel.getByRole("list", { name: "work sessions" }).getByRole("button", { name: new RegExp(feature) })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(panel).toHaveCount(0);

  // A subagent's task becomes a card on the background tab; its console shows the command it ran.
  await composer(page).fill("/agent reviewer check the diff");
  await composer(page).press("Enter");
  await page.keyboard.press("Control+b");
  await expect(panel.getByRole("heading", { name: /^Background/ })).toBeVisible();
  const card = panel.getByRole("region", { name: "subagents" });
  await expect(card.getByRole("button", { name: /check the diff/ })).toBeVisible({ timeout: 20_000 });
  await expect(card.getByText("✓")).toBeVisible({ timeout: 20_000 });
  await card.getByRole("button", { name: /check the diff/ }).click();
  await expect(card).toContainText("$ Bash", { timeout: 10_000 });
  await expect(panel.locator("footer")).toContainText("0 running · 1 done");
});

test("with windowed attach on, a reloaded session shows its recent turns and pages the earlier ones in", async ({ page }) => {
  await signInByApi(page, uniqueEmail("windowed"));
  const feature = `window-${Date.now().toString(36)}`;
  await startSession(page, feature);
  const feed = page.locator(".term-tab-pane:not([hidden])");
  for (const ask of ["the very first request", "the second request"]) {
    await composer(page).fill(ask);
    await composer(page).press("Enter");
    await expect(feed.getByText(/noted your request/)).toHaveCount(ask === "the second request" ? 2 : 1, { timeout: 20_000 });
  }

  // Each turn stores a few dozen events: a window of 20 holds only the last turn's end.
  await page.evaluate(() => {
    localStorage.setItem("halcyr.tailAttach", "on");
    localStorage.setItem("halcyr.tailAttach.window", "20");
  });
  // A reload forgets the feed; the session is resumed from the picker.
  await page.reload();
  await page.getByRole("button", { name: "New session" }).click();
  await page.getByRole("dialog", { name: "New session" }).getByRole("region", { name: "resume" }).getByText(feature, { exact: true }).click();
  await expect(status(page).getByText("connected", { exact: true })).toBeVisible({ timeout: 15_000 });
  const earlier = feed.getByRole("button", { name: "· earlier history" });
  await expect(earlier).toBeVisible({ timeout: 15_000 });
  await expect(feed.getByText("the very first request")).toHaveCount(0);
  await earlier.click();
  await expect(feed.getByText("the very first request")).toHaveCount(1, { timeout: 15_000 });
  await expect(feed.getByText("the second request")).toHaveCount(1);
});

test("with the device cache on, a detached session's window is kept on the device and a reload starts after it", async ({ page }) => {
  await signInByApi(page, uniqueEmail("devicecache"));
  await page.goto("/terminal");
  await page.evaluate(() => {
    localStorage.setItem("halcyr.tailAttach", "on");
    localStorage.setItem("halcyr.tailCache", "on");
  });
  const feature = `cache-${Date.now().toString(36)}`;
  await startSession(page, feature);
  const feed = page.locator(".term-tab-pane:not([hidden])");
  await composer(page).fill("remember this request");
  await composer(page).press("Enter");
  await expect(feed.getByText(/noted your request/)).toHaveCount(1, { timeout: 20_000 });

  // Detaching writes the window into the device's database.
  await detach(page, feature);
  const kept = () =>
    page.evaluate(
      (slug) =>
        new Promise<number>((resolve) => {
          const open = indexedDB.open("halcyr-tail-cache", 1);
          open.onsuccess = () => {
            const get = open.result.transaction("windows").objectStore("windows").getAll();
            get.onsuccess = () => resolve((get.result as Array<{ slug: string; lastSeq: number }>).find((e) => e.slug === slug)?.lastSeq ?? 0);
            get.onerror = () => resolve(0);
          };
          open.onerror = () => resolve(0);
        }),
      feature,
    );
  await expect.poll(kept, { timeout: 10_000 }).toBeGreaterThan(0);
  const lastSeq = await kept();

  // After a reload the session shows from the device and the channel replays only what is newer.
  await page.reload();
  const socket = page.waitForEvent("websocket", (ws) => ws.url().includes("/v1/terminal/agent") && ws.url().includes(`session=${feature}`));
  await page.getByRole("button", { name: "New session" }).click();
  await page.getByRole("dialog", { name: "New session" }).getByRole("region", { name: "resume" }).getByText(feature, { exact: true }).click();
  expect((await socket).url()).toContain(`after_seq=${lastSeq}`);
  await expect(feed.getByText("remember this request")).toHaveCount(1, { timeout: 15_000 });

  // Once the service has purged the transcript, the kept window belongs to history that is gone.
  await detach(page, feature);
  expect((await control(page, feature, { action: "purge" })).status()).toBe(200);
  await page.reload();
  await page.getByRole("button", { name: "New session" }).click();
  await page.getByRole("dialog", { name: "New session" }).getByRole("region", { name: "resume" }).getByText(feature, { exact: true }).click();
  await expect(status(page).getByText("connected", { exact: true })).toBeVisible({ timeout: 15_000 });
  await composer(page).fill("a request after the purge");
  await composer(page).press("Enter");
  await expect(feed.getByText(/noted your request/)).toHaveCount(1, { timeout: 20_000 });
  await expect(feed.getByText("remember this request")).toHaveCount(0);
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
