import { expect, type Locator, type Page } from "@playwright/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { replies, repliesSettled, say } from "./chat-steps";

// Steps the diagram and chart end-to-end tests share.

/**
 * Signs a fresh account in, asks the simulated assistant for the diagram kinds named in `ask`
 * (its words choose the fixtures) and waits until the reply has typed out. Returns the reply.
 */
export async function askForDiagrams(page: Page, tag: string, ask: string): Promise<Locator> {
  await signInByApi(page, uniqueEmail(tag));
  await say(page, ask);
  await expect(replies(page)).toHaveCount(1, { timeout: 20_000 });
  await repliesSettled(page);
  return replies(page).last();
}

/** The chart cards of a reply (chart fences and the Mermaid pie and xychart sources). */
export function chartCards(scope: Locator): Locator {
  return scope.locator("section.hcxch-card");
}

/** A dedicated renderer's inline card by its header title ("Schema", "Sequence", "Graph"). */
export function dedicatedCard(scope: Locator, title: string): Locator {
  return scope.locator("section.hcx-card").filter({ has: scope.page().locator(".hcx-card-title", { hasText: new RegExp(`^${title}$`) }) });
}

/** The diagrams the general renderer drew (their fence shows the "diagram" bar). */
export function generalDiagrams(scope: Locator): Locator {
  return scope.locator(".md-mermaid--ready").filter({ has: scope.page().locator(".hcx-general-inline svg") });
}

/** The open full-window viewer. */
export function lightbox(page: Page): Locator {
  return page.getByRole("dialog", { name: "diagram" });
}

/** The first eight bytes of every PNG file. */
export const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

export function startsWithPngSignature(bytes: Uint8Array): boolean {
  return PNG_SIGNATURE.every((b, i) => bytes[i] === b);
}

/**
 * A screenshot of the whole open thread: the window is made as tall as the thread's content for
 * the shot (the thread scrolls inside the page, so a full-page shot would show one screen only).
 */
export async function screenshotThread(page: Page, path: string): Promise<void> {
  const size = page.viewportSize() ?? { width: 1400, height: 900 };
  const height = await page.locator(".thread__scroll").evaluate((el) => el.scrollHeight);
  await page.setViewportSize({ width: size.width, height: Math.min(height + 300, 16_000) });
  await page.screenshot({ path });
  await page.setViewportSize(size);
}
