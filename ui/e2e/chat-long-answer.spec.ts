import { expect, test } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { nextAnswer, replies, repliesSettled, say } from "./chat-steps";

// A long answer: 600 sections, each with a word of its own in bold and a highlighted fence, about 100 KB.
const SECTIONS = 600;
const LONG = Array.from(
  { length: SECTIONS },
  (_, i) => `## Part ${i}\n\nThe **marker-${i}** note explains step ${i} with \`code-${i}\`.\n\n\`\`\`python\ndef step_${i}(x):\n    return x + ${i}\n\`\`\``,
).join("\n\n");

test("a long answer draws what is in view, keeps the rest as text that find sees, and draws it as the reader scrolls there", async ({ page }) => {
  test.setTimeout(90_000);
  await signInByApi(page, uniqueEmail("long-answer"));
  await nextAnswer(page, LONG);
  await say(page, "the whole plan, please");
  await repliesSettled(page);
  // Opened afresh, the answer is drawn from its text alone (nothing of the reveal is kept).
  await page.reload();
  await page.locator(".chat-row__main").first().click();
  const reply = replies(page).last();
  await expect(reply).toBeVisible();
  const body = reply.locator(".md-rich");
  await expect(body).not.toHaveAttribute("aria-busy");

  // The end is in view and drawn; further up, blocks wait as plain text, whole.
  await expect(body.locator("strong", { hasText: `marker-${SECTIONS - 1}` })).toBeVisible();
  const waiting = body.locator(".md-pending", { hasText: "**marker-" }).last();
  const marker = /\*\*(marker-\d+)\*\*/.exec((await waiting.textContent())!)![1]!;
  await expect(body.locator("strong", { hasText: new RegExp(`^${marker}$`) })).toHaveCount(0);
  // Every section's words are on the page, drawn or waiting.
  const text = await body.evaluate((el) => el.textContent!);
  expect(Array.from({ length: SECTIONS }, (_, i) => `marker-${i}`).filter((m) => !text.includes(m))).toEqual([]);

  // Copying the whole answer takes the waiting blocks' words too.
  const copied = await body.evaluate((el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
    return getSelection()!.toString();
  });
  expect(copied).toContain(marker);

  // Taking the reader there draws it.
  await waiting.scrollIntoViewIfNeeded();
  await expect(body.locator("strong", { hasText: new RegExp(`^${marker}$`) })).toBeVisible();
  await expect(body).not.toHaveAttribute("aria-busy");
});
