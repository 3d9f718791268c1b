import { test as base, expect, type BrowserContext } from "@playwright/test";

/**
 * Records every content-security-policy violation in the pages and frames of `context`: the
 * `securitypolicyviolation` events, and the browser's console errors about one.
 */
export async function watchContentSecurity(context: BrowserContext): Promise<string[]> {
  const seen: string[] = [];
  await context.exposeBinding("__kestrowCspViolation", (_source, text: string) => {
    seen.push(text);
  });
  await context.addInitScript(() => {
    const report = (window as unknown as { __kestrowCspViolation: (text: string) => Promise<void> }).__kestrowCspViolation;
    window.addEventListener(
      "securitypolicyviolation",
      (e) => {
        void report(`${e.effectiveDirective} refused ${e.blockedURI || "inline"} in ${e.sourceFile}:${e.lineNumber} (page ${location.href})`);
      },
      true,
    );
  });
  context.on("console", (message) => {
    if (message.type() === "error" && /Content[- ]Security[- ]Policy/i.test(message.text())) seen.push(`console: ${message.text()}`);
  });
  return seen;
}

/**
 * The `test` every end-to-end spec uses: the interface runs under its content-security policy, and
 * any violation fails the test. A test that provokes violations on purpose sets
 * `test.use({ expectCspViolations: true })` and reads them from `cspViolations`. A spec that opens
 * a context of its own watches it with `watchContentSecurity`.
 */
export const test = base.extend<{ cspViolations: string[]; expectCspViolations: boolean }>({
  expectCspViolations: [false, { option: true }],
  cspViolations: [
    async ({ context, expectCspViolations }, use) => {
      const seen = await watchContentSecurity(context);
      await use(seen);
      if (!expectCspViolations) expect(seen, "content-security-policy violations").toEqual([]);
    },
    { auto: true },
  ],
});

export { expect };
export type { Locator, Page } from "@playwright/test";
