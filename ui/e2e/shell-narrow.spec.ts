import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { tokenFor } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { composer, nextAnswer, replies, repliesSettled, say } from "./chat-steps";

// The narrow layout end to end: a phone-sized window with touch, and a desktop window resized
// across 768 px.

async function seriousViolations(page: Page) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

const appBar = (page: Page) => page.locator("[data-narrow-bar]");
const navigation = (page: Page) => page.getByRole("dialog", { name: "Navigation" });

/** Signs in on a narrow window, with an onboarded profile named `name`, and lands on the narrow home. */
async function signInNarrow(page: Page, email: string, name = "") {
  const { token, sub } = await tokenFor(page.request, email);
  await page.goto("/terms");
  await page.evaluate(
    ({ token, sub, email, name }) => {
      localStorage.setItem("halcyr_auth", JSON.stringify({ accessToken: token, activeWorkspaceId: "new" }));
      localStorage.setItem("halcyr_user", JSON.stringify({ sub, email, name, role: "", focus: [], onboarded: true }));
    },
    { token, sub, email, name },
  );
  await page.goto("/");
  await expect(appBar(page)).toBeVisible();
}

/** A finger that lands at `from` and slides to `to`, through the browser's own touch input. */
async function swipe(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [from] });
  for (let i = 1; i <= 4; i++) {
    const x = from.x + ((to.x - from.x) * i) / 4;
    const y = from.y + ((to.y - from.y) * i) / 4;
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y }] });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

/** Sends a message and waits for the reply; on a narrow window Enter makes a new line, so the Send button sends. */
async function talk(page: Page, text: string) {
  const before = await replies(page).count();
  if (await appBar(page).count()) {
    await composer(page).fill(text);
    await page.getByRole("button", { name: "Send", exact: true }).click();
  } else await say(page, text);
  await expect(replies(page)).toHaveCount(before + 1, { timeout: 15_000 });
  await repliesSettled(page);
}

test.describe("on a phone", () => {
  test.use({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });

  test("the drawer opens by an edge swipe, finds chats, switches workspace and reopens a chat to send in", async ({ page }) => {
    await signInNarrow(page, uniqueEmail("narrow-drawer"), "Ada Lovelace");
    await expect(page.getByRole("heading", { name: /, Ada Lovelace$/ })).toBeVisible();
    await expect(appBar(page).getByRole("status")).toHaveText("online");
    await expect(page.locator("[data-topbar]")).toHaveCount(0);

    await talk(page, "deploy failure on checkout");
    await page.getByRole("button", { name: "Chats and navigation" }).click();
    await navigation(page).getByRole("button", { name: "New chat" }).click();
    await expect(navigation(page)).toHaveCount(0);
    await talk(page, "roadmap for the launch");

    // A swipe that starts too far from the edge does nothing; one from the edge opens the drawer.
    await swipe(page, { x: 60, y: 500 }, { x: 200, y: 505 });
    await expect(navigation(page)).toHaveCount(0);
    await swipe(page, { x: 8, y: 500 }, { x: 150, y: 510 });
    await expect(navigation(page)).toBeVisible();
    const rows = navigation(page).locator(".chat-row__title");
    await expect(rows).toHaveCount(2);

    const search = navigation(page).getByRole("searchbox", { name: "Search chats" });
    await search.fill("  DEPLOY ");
    await expect(rows).toHaveText([/deploy failure/i]);
    await search.fill("no such chat");
    await expect(navigation(page).getByText("no matches")).toBeVisible();
    await search.fill("");
    await expect(rows).toHaveCount(2);

    // Switching workspace leaves the drawer open on the other workspace's chats.
    await navigation(page).getByRole("button", { name: "Halcyr Demo" }).click();
    await expect(navigation(page).getByRole("button", { name: "Halcyr Demo" })).toHaveAttribute("aria-current", "true");
    await expect(navigation(page).locator(".chat-row__title", { hasText: /deploy failure/i })).toHaveCount(0);
    await navigation(page).getByRole("button", { name: "Personal workspace" }).click();
    await expect(rows).toHaveCount(2);

    // Choosing a chat opens it on the home screen, where sending goes on in it.
    await navigation(page).locator(".chat-row__main", { hasText: /deploy failure/i }).click();
    await expect(navigation(page)).toHaveCount(0);
    await expect(page.locator(".thread__title")).toHaveText(/deploy failure/i);
    await nextAnswer(page, "Rolled back the checkout deploy.");
    await talk(page, "and now?");
    await expect(replies(page).last()).toContainText("Rolled back the checkout deploy.");

    // A left swipe on the drawer closes it.
    await swipe(page, { x: 8, y: 500 }, { x: 150, y: 500 });
    await expect(navigation(page)).toBeVisible();
    await swipe(page, { x: 300, y: 500 }, { x: 200, y: 505 });
    await expect(navigation(page)).toHaveCount(0);
  });

  test("memory and account screens sit under back headers; the frame has no serious accessibility violation", async ({ page }) => {
    const email = uniqueEmail("narrow-account");
    await signInNarrow(page, email, "  grace hopper ");
    expect(await seriousViolations(page)).toEqual([]);
    await talk(page, "a first thought");

    await page.getByRole("button", { name: "Chats and navigation" }).click();
    await expect(navigation(page)).toBeVisible();
    await expect(page.locator(".nav-drawer--open")).toBeVisible();
    expect(await seriousViolations(page)).toEqual([]);
    await navigation(page).getByRole("button", { name: "1 chats" }).click();
    await expect(page).toHaveURL(/\/memory$/);
    await expect(page.getByRole("banner").getByRole("heading", { name: "Memory" })).toBeVisible();
    await expect(page.getByText(/^The picture · /)).toBeVisible();
    await page.getByRole("button", { name: "Back" }).click();
    await expect(page).toHaveURL(/\/$/);

    await page.getByRole("button", { name: "Account" }).click();
    await expect(page).toHaveURL(/\/account$/);
    await expect(page.getByRole("banner").getByRole("heading", { name: "Account" })).toBeVisible();
    await expect(page.getByText("grace hopper", { exact: true })).toBeVisible();
    await expect(page.locator(".account__avatar")).toHaveText("GH");
    await expect(page.getByText(email)).toBeVisible();
    const figure = (label: string) => page.locator(".account__figures > div", { has: page.getByText(label, { exact: true }) }).locator("dd");
    await expect(figure("chats")).toHaveText("1");
    await expect(figure("workspaces")).toHaveText("2");
    await expect(figure("agents")).toHaveText(/^\d+$/);
    await expect(page.getByRole("button", { name: /Personal workspace\s*current/ })).toBeVisible();
    expect(await seriousViolations(page)).toEqual([]);

    // The wide-only addresses land on their narrow counterparts.
    await page.goto("/workspace/settings");
    await expect(page).toHaveURL(/\/account$/);
    await page.goto("/providers");
    await expect(page).toHaveURL(/\/flow$/);
    await expect(page.getByText(/^Flow · live runs/)).toBeVisible();
  });

  test("with the on-screen keyboard up the frame shrinks to the visible part and typing goes on", async ({ page }) => {
    await signInNarrow(page, uniqueEmail("narrow-keyboard"));
    const shell = page.locator("[data-narrow-shell]");
    // The keyboard covers the lower part of the window: the visual viewport shrinks and moves.
    const keyboard = (height: number | null, offsetTop = 0) =>
      page.evaluate(
        ({ height, offsetTop }) => {
          const vv = window.visualViewport!;
          const proto = Object.getPrototypeOf(vv) as object;
          const real = (name: string) => Object.getOwnPropertyDescriptor(proto, name)!.get!.call(vv) as number;
          Object.defineProperty(vv, "height", { configurable: true, get: () => height ?? real("height") });
          Object.defineProperty(vv, "offsetTop", { configurable: true, get: () => (height === null ? real("offsetTop") : offsetTop) });
          window.scrollTo(0, 40);
          vv.dispatchEvent(new Event("resize"));
        },
        { height, offsetTop },
      );

    await composer(page).click();
    await keyboard(480, 12);
    await expect(shell).toHaveAttribute("data-keyboard", "true");
    const box = await shell.boundingBox();
    expect(box).toMatchObject({ y: 12, height: 480 });
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
    const field = await composer(page).boundingBox();
    expect(field!.y + field!.height).toBeLessThanOrEqual(12 + 480);
    await page.keyboard.type("typed above the keyboard");
    await expect(composer(page)).toHaveValue("typed above the keyboard");

    await keyboard(null);
    await expect(shell).not.toHaveAttribute("data-keyboard");
    expect((await shell.boundingBox())!.height).toBe(844);
  });
});

test.describe("a desktop window resized across 768 px", () => {
  test.use({ viewport: { width: 1280, height: 800 } });

  test("keeps the open chat, the draft and the reading position", async ({ page }) => {
    await signInByApi(page, uniqueEmail("narrow-resize"));
    await nextAnswer(page, Array.from({ length: 60 }, (_, i) => `Line ${i + 1} of a long answer.`).join("\n\n"));
    await talk(page, "give me a long answer");
    const title = await page.locator(".thread__title").textContent();
    const scroller = page.locator(".thread__scroll");
    await expect.poll(() => scroller.evaluate((el) => el.scrollHeight - el.clientHeight)).toBeGreaterThan(400);
    await scroller.evaluate((el) => {
      el.scrollTop = 200;
      el.dispatchEvent(new Event("scroll"));
    });
    await composer(page).fill("half-written follow-up");

    await page.setViewportSize({ width: 767, height: 800 });
    await expect(appBar(page)).toBeVisible();
    await expect(page.locator("[data-topbar]")).toHaveCount(0);
    await expect(page.locator(".thread__title")).toHaveText(title!);
    await expect(composer(page)).toHaveValue("half-written follow-up");
    await expect.poll(() => scroller.evaluate((el) => el.scrollTop)).toBe(200);

    await page.setViewportSize({ width: 768, height: 800 });
    await expect(page.locator("[data-topbar]")).toBeVisible();
    await expect(appBar(page)).toHaveCount(0);
    await expect(page.locator(".thread__title")).toHaveText(title!);
    await expect(composer(page)).toHaveValue("half-written follow-up");
    await expect.poll(() => scroller.evaluate((el) => el.scrollTop)).toBe(200);
  });
});
