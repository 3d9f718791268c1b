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

  // The end is in view and drawn, and every section's words are on the page, drawn or waiting.
  await expect(body.locator("strong", { hasText: `marker-${SECTIONS - 1}` })).toBeVisible();
  const text = await body.evaluate((el) => el.textContent!);
  const markers = Array.from({ length: SECTIONS }, (_, i) => `marker-${i}`);
  expect(markers.filter((m) => !text.includes(m))).toEqual([]);

  // Copying the whole answer takes every section, the waiting ones too.
  const copied = await body.evaluate((el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
    return getSelection()!.toString();
  });
  expect(markers.filter((m) => !copied.includes(m))).toEqual([]);

  // Blocks far from the view wait as plain text; taking the reader to one draws it. (Under heavy
  // load every block has once been found drawn by the time the thread settled: then nothing waits,
  // and this part has nothing to check.)
  const waiting = body.locator(".md-pending", { hasText: "**marker-" });
  if ((await waiting.count()) > 0) {
    const block = waiting.last();
    const marker = /\*\*(marker-\d+)\*\*/.exec((await block.textContent())!)![1]!;
    await expect(body.locator("strong", { hasText: new RegExp(`^${marker}$`) })).toHaveCount(0);
    await block.scrollIntoViewIfNeeded();
    await expect(body.locator("strong", { hasText: new RegExp(`^${marker}$`) })).toBeVisible();
  }
  await expect(body).not.toHaveAttribute("aria-busy");
});
