import AxeBuilder from "@axe-core/playwright";
import { expect, test } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { assistantLatency, chatList, composer, nextAnswer, replies, repliesSettled, say } from "./chat-steps";

test.afterEach(async ({ request, page }) => {
  await clearFaults(request);
  await assistantLatency(page, 0);
});

const RICH = [
  "Here is the **pool** report.",
  "",
  "| service | p95 ms |",
  "|---|---:|",
  "| checkout | 412 |",
  "| billing | 88 |",
  "",
  "The wait grows like $$W = \\frac{1}{\\mu - \\lambda}$$",
  "",
  "```python",
  "def pool_size(rps, p95):",
  "    return max(8, round(rps * p95 * 1.5))",
  "```",
  "",
  ...Array.from({ length: 30 }, (_, i) => `Line ${i + 1} of the explanation goes on for a while so the reveal takes time.`),
].join("\n");

test("a reply types out and ends as a table, TeX and highlighted code", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-rich"));
  await nextAnswer(page, RICH);
  await say(page, "show me the pool report");
  await expect(page.getByRole("article", { name: "You" })).toHaveText(/show me the pool report/);
  // The reply is typed out: at first it is busy and shows only a prefix.
  await expect(page.locator("article.msg--halcyr[aria-busy='true']")).toBeVisible();
  await repliesSettled(page);
  const reply = replies(page).last();
  await expect(reply.getByRole("table")).toContainText("checkout");
  await expect(reply.locator(".katex").first()).toBeVisible();
  await expect(reply.locator(".hljs-keyword, [class*='hljs-']").first()).toBeVisible();
  await expect(reply).toContainText("Line 30 of the explanation");
  // The new chat is listed and open.
  await expect(chatList(page).locator(".chat-row")).toHaveCount(1);
  await expect(chatList(page).locator(".chat-row--active")).toHaveCount(1);
  await page.screenshot({ path: test.info().outputPath("chat-thread.png") });
});

test("two messages sent in a row are both answered, in order, in the same chat", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-queue"));
  await assistantLatency(page, 1500);
  await say(page, "first question about routing");
  await say(page, "second question about routing");
  const bubbles = page.locator("article.msg--user");
  await expect(bubbles).toHaveCount(2);
  await expect(page.getByText(/^thinking/)).toBeVisible();
  await expect(replies(page)).toHaveCount(2, { timeout: 20_000 });
  await repliesSettled(page);
  const order = await page.locator("article.msg").evaluateAll((els) => els.map((e) => e.className.match(/msg--(\w+)/)?.[1]));
  expect(order).toEqual(["user", "halcyr", "user", "halcyr"]);
  await expect(chatList(page).locator(".chat-row")).toHaveCount(1);
});

test("a failed send gives its text back and shows why", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-fail"));
  await armFault(page.request, { method: "POST", path: "/v1/chat", status: 502, body: "json", times: 1 });
  await say(page, "this one will fail");
  await expect(page.getByRole("alert")).toContainText("chat failed (502)");
  await expect(composer(page)).toHaveValue("this one will fail");
  await expect(page.locator("article.msg--user")).toHaveCount(0);
  await page.getByRole("button", { name: "dismiss error" }).click();
  await expect(page.getByRole("alert")).toHaveCount(0);
  await composer(page).press("Enter");
  await expect(replies(page)).toHaveCount(1, { timeout: 15_000 });
  await repliesSettled(page);
});

test("the home and a thread pass an accessibility check", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-axe"));
  await expect(page.getByRole("button", { name: /Diagnose a failing service/ })).toBeVisible();
  const home = await new AxeBuilder({ page }).include(".home").analyze();
  expect(home.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)).toEqual([]);
  await page.screenshot({ path: test.info().outputPath("chat-home.png") });
  await nextAnswer(page, "| a | b |\n|---|---|\n| 1 | 2 |\n\n`code` and $x^2$");
  await page.getByRole("button", { name: /Diagnose a failing service/ }).click();
  await repliesSettled(page);
  await expect(replies(page).getByRole("table")).toBeVisible({ timeout: 15_000 });
  const thread = await new AxeBuilder({ page }).include(".home").analyze();
  expect(thread.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`)).toEqual([]);
});
