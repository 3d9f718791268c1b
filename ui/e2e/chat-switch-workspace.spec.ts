import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { chatList, replies, repliesSettled, say } from "./chat-steps";

function drawer(page: Page) {
  return page.getByRole("dialog", { name: "Workspaces" });
}

async function openDrawer(page: Page) {
  await page.getByRole("button", { name: "Workspaces" }).click();
  await expect(drawer(page)).toBeVisible();
}

function chatTitled(page: Page, title: string) {
  return chatList(page).locator(".chat-row__title", { hasText: title });
}

async function talk(page: Page, text: string) {
  const before = await replies(page).count();
  await say(page, text);
  await expect(replies(page)).toHaveCount(before + 1, { timeout: 15_000 });
  await repliesSettled(page);
}

test("switching workspace shows that workspace's chats, and switching back brings the first ones back", async ({ page }) => {
  await signInByApi(page, uniqueEmail("ws-switch"));
  const own = "kept in my own workspace";
  const shared = "asked in the demo workspace";

  await talk(page, own);
  await expect(chatTitled(page, own)).toHaveCount(1);

  await openDrawer(page);
  await expect(drawer(page).getByRole("button", { name: "Personal workspace · owner" })).toHaveAttribute("aria-current", "true");
  const demo = drawer(page).getByRole("button", { name: "Halcyr Demo · member" });
  await expect(demo).not.toHaveAttribute("aria-current");
  await demo.click();
  await expect(drawer(page)).toHaveCount(0);
  await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId)).toBe("ws_demo");

  await expect(chatTitled(page, own)).toHaveCount(0);
  await talk(page, shared);
  await expect(chatTitled(page, shared)).toHaveCount(1);
  await expect(chatTitled(page, own)).toHaveCount(0);

  await openDrawer(page);
  await expect(demo).toHaveAttribute("aria-current", "true");
  await drawer(page).getByRole("button", { name: "Personal workspace · owner" }).click();
  await expect(drawer(page)).toHaveCount(0);
  await expect(chatTitled(page, own)).toHaveCount(1);
  await expect(chatTitled(page, shared)).toHaveCount(0);
});

test("the drawer takes the focus, closes on Escape and on the scrim, and has no serious accessibility violation", async ({ page }) => {
  await signInByApi(page, uniqueEmail("ws-drawer"));
  const toggle = page.getByRole("button", { name: "Workspaces" });
  await toggle.focus();
  await page.keyboard.press("Enter");
  await expect(drawer(page)).toBeVisible();
  await expect(toggle).toHaveAttribute("aria-expanded", "true");
  await expect(drawer(page).getByRole("button", { name: "Halcyr Demo · member" })).toBeVisible();
  expect(await drawer(page).evaluate((el) => el.contains(document.activeElement))).toBe(true);

  // Tab cycles among the workspaces and never leaves the rail.
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press("Tab");
    expect(await drawer(page).evaluate((el) => el.contains(document.activeElement) && document.activeElement !== el)).toBe(true);
  }

  await page.screenshot({ path: "/tmp/kestrow-workspace-drawer.png" });
  const result = await new AxeBuilder({ page }).analyze();
  const serious = result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  expect(serious).toEqual([]);

  await page.keyboard.press("Escape");
  await expect(drawer(page)).toHaveCount(0);
  await expect(toggle).toBeFocused();
  await expect(toggle).toHaveAttribute("aria-expanded", "false");

  await openDrawer(page);
  await page.mouse.click(600, 400);
  await expect(drawer(page)).toHaveCount(0);
});
