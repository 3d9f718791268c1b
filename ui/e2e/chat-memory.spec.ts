import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { chatList, repliesSettled, say } from "./chat-steps";

async function newChat(page: Page, text: string) {
  await chatList(page).getByRole("button", { name: "New chat" }).click();
  await say(page, text);
  await expect(page.locator("article.msg--halcyr")).toHaveCount(1, { timeout: 15_000 });
  await repliesSettled(page);
}

test("chats are browsed by topic and by recency, folded one by one and all at once", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-memory"));
  await newChat(page, "the checkout deploy has a bug");
  await newChat(page, "which model should route this");
  const list = chatList(page);

  await list.getByRole("radio", { name: "By topic" }).click();
  await expect(list.getByRole("button", { name: /Diagnostics/ })).toBeVisible();
  await expect(list.getByRole("button", { name: /Models & routing/ })).toBeVisible();
  await list.getByRole("button", { name: /Diagnostics/ }).click();
  await expect(list.getByRole("button", { name: /^the checkout deploy has a bug/ })).toHaveCount(0);
  await list.getByRole("button", { name: /Diagnostics/ }).click();

  await list.getByRole("radio", { name: "Recent" }).click();
  const titles = await list.locator(".chat-row__title").allTextContents();
  expect(titles).toEqual(["which model should route this", "the checkout deploy has a bug"]);
  await page.screenshot({ path: test.info().outputPath("chat-list.png") });

  // Folding the open chat shows the memory.
  await list.getByRole("button", { name: /^which model should route this/ }).click();
  await list.getByRole("button", { name: "Compact into memory: which model should route this" }).click();
  await expect(page.getByRole("heading", { name: "Memory", level: 1 })).toBeVisible();
  await expect(list.locator(".chat-row")).toHaveCount(1);

  await list.getByTitle("Compact all chats into memory").click();
  await expect(list.getByText(/^No saved chats yet/)).toBeVisible();
  await expect(list.getByTitle("Compact all chats into memory")).toHaveText("compacted");
  await expect(page.locator(".memory-card").first()).toBeVisible();
  await expect(page.getByText(/^The picture · \d+ signals? from 0 live chats/)).toBeVisible();
  await expect(list.locator(".memory-row__line")).not.toHaveText("nothing synthesized yet");
  await page.screenshot({ path: test.info().outputPath("chat-memory.png") });
});
