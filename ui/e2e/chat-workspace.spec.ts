import { expect, test } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { chatList, replies, repliesSettled, say } from "./chat-steps";

test("a stale workspace is dropped and the chats follow the workspace the service picks", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-ws"));
  await say(page, "remember this chat");
  await expect(replies(page)).toHaveCount(1, { timeout: 15_000 });
  await repliesSettled(page);
  const mine = await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId as string);

  // Open the window on a workspace the account is not a member of: the first answer refuses it,
  // the session drops it and the chat store follows to the workspace the service names.
  await page.evaluate(() => {
    const auth = JSON.parse(localStorage.getItem("halcyr_auth")!);
    localStorage.setItem("halcyr_auth", JSON.stringify({ ...auth, activeWorkspaceId: "ws_not_mine" }));
  });
  await page.reload();
  await expect(chatList(page).locator(".chat-row")).toHaveCount(1);
  await expect(chatList(page).locator(".chat-row__title")).toHaveText("remember this chat");
  await expect(page.getByRole("alert")).toHaveCount(0);
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId)).toBe(mine);
});
