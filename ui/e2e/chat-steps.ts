import { expect, type Page } from "@playwright/test";

// Steps the conversation's end-to-end tests share.

/** Makes the assistant's next answer exactly `text`. */
export async function nextAnswer(page: Page, text: string): Promise<void> {
  const res = await page.request.post("/_dev/assistant/next", { data: { text } });
  expect(res.ok(), `assistant/next failed: ${res.status()}`).toBeTruthy();
}

/** Delays every answer of the assistant by `ms`. */
export async function assistantLatency(page: Page, ms: number): Promise<void> {
  const res = await page.request.post("/_dev/assistant", { data: { latency_ms: ms } });
  expect(res.ok(), `assistant latency failed: ${res.status()}`).toBeTruthy();
}

export function composer(page: Page) {
  return page.getByRole("textbox", { name: "Message Halcyr" });
}

/** Types a message into the composer and sends it with Enter. */
export async function say(page: Page, text: string): Promise<void> {
  await composer(page).fill(text);
  await composer(page).press("Enter");
}

/** The assistant's replies in the open thread. */
export function replies(page: Page) {
  return page.locator("article.msg--halcyr");
}

/** Waits until no reply is typing out any more. */
export async function repliesSettled(page: Page): Promise<void> {
  await expect(page.locator("article.msg--halcyr[aria-busy='true']")).toHaveCount(0, { timeout: 20_000 });
}

export function chatList(page: Page) {
  return page.getByRole("navigation", { name: "Chats" });
}
