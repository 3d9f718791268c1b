import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { nextAnswer, replies, repliesSettled, say } from "./chat-steps";
import { generalDiagrams } from "./diagrams-steps";

// A diagram drawn by the general renderer with `click` directives: nothing in it may navigate the
// window; its https link opens outside it (the host's opener, or a new browsing context).
const LINKED = [
  "Where to read on:",
  "",
  "```mermaid",
  "flowchart LR",
  "  guide[Guide] --> home[Home]",
  "  home --> old[Old page]",
  '  click guide "https://docs.halcyr.example/guide?from=diagram" _top',
  '  click old href "http://old.halcyr.example/" _self',
  "```",
].join("\n");

async function askForLinkedDiagram(page: Page) {
  await signInByApi(page, uniqueEmail("diagram-links"));
  // The general renderer draws flowcharts while the dedicated one is switched off.
  await page.evaluate(() => localStorage.setItem("halcyr.atlasGraph", "off"));
  await nextAnswer(page, LINKED);
  await say(page, "where do I read on");
  await repliesSettled(page);
  const diagram = generalDiagrams(replies(page).last());
  await expect(diagram).toHaveCount(1);
  return diagram;
}

test("a diagram's links are disarmed and its https link opens in a new browsing context", async ({ page, context }) => {
  const diagram = await askForLinkedDiagram(page);
  const home = page.url();
  // No anchors are left; the https address is kept on its node, the http one is gone.
  await expect(diagram.locator("a")).toHaveCount(0);
  await expect(diagram.locator("[data-hcx-href]")).toHaveCount(1);
  await expect(diagram.locator("[data-hcx-href]")).toHaveAttribute("data-hcx-href", "https://docs.halcyr.example/guide?from=diagram");

  // The outside page, answered here (the machine has no network).
  await context.route("https://docs.halcyr.example/**", (route) => route.fulfill({ contentType: "text/plain", body: "guide" }));
  const popup = context.waitForEvent("page");
  await diagram.getByText("Guide", { exact: true }).click();
  const opened = await popup;
  await opened.waitForLoadState();
  expect(opened.url()).toBe("https://docs.halcyr.example/guide?from=diagram");
  // Without a way back to the window that opened it.
  expect(await opened.evaluate(() => window.opener)).toBeNull();
  await opened.close();
  expect(page.url()).toBe(home);

  // The node whose address was http opens nothing and leaves the page where it is.
  await diagram.getByText("Old page", { exact: true }).click();
  await page.waitForTimeout(300);
  expect(context.pages()).toHaveLength(1);
  expect(page.url()).toBe(home);
});

test("inside the host a diagram's https link goes to the opener, by pointer and by keyboard", async ({ page }) => {
  await page.addInitScript(() => {
    const opened: unknown[] = [];
    Object.assign(window, {
      __opened: opened,
      __KESTROW_HOST__: {
        invoke: async (command: string, args: { url?: string }) => {
          opened.push([command, args.url]);
          return null;
        },
      },
    });
  });
  const diagram = await askForLinkedDiagram(page);
  const home = page.url();
  await diagram.getByText("Guide", { exact: true }).click();
  await expect.poll(() => page.evaluate(() => (window as unknown as { __opened: unknown[] }).__opened)).toEqual([
    ["open_url", "https://docs.halcyr.example/guide?from=diagram"],
  ]);
  await diagram.locator("[data-hcx-href]").focus();
  await page.keyboard.press("Enter");
  await expect.poll(() => page.evaluate(() => (window as unknown as { __opened: unknown[] }).__opened.length)).toBe(2);
  expect(page.url()).toBe(home);
  expect(page.context().pages()).toHaveLength(1);
});
