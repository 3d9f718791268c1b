import { expect, test } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { replies, repliesSettled, say } from "./chat-steps";

// Sources no renderer can draw end as their code: the Mermaid ones once the loader gives up.

test("broken sources fall back to their code, the Mermaid ones after the loader gives up", async ({ page }) => {
  await signInByApi(page, uniqueEmail("diagrams-broken"));
  await say(page, "show me a broken diagram");
  const reply = replies(page).last();
  // While the reply types out, the first Mermaid source waits behind its loader.
  const loaders = reply.locator(".md-loader");
  await expect(loaders.first()).toHaveText(/building graph…/, { timeout: 20_000 });
  await expect(reply.locator(".md-mermaid").first().locator(".md-fence")).toHaveCount(0);
  await repliesSettled(page);

  // Charts that do not validate and the box picture with an up arrow are code.
  const fences = reply.locator(".md-fence");
  await expect(fences.filter({ hasText: '"radar"' })).toBeVisible();
  await expect(fences.filter({ hasText: '"y": [1, 2,' })).toBeVisible();
  await expect(reply.locator(".md-fence--diagram").filter({ hasText: "▲" })).toBeVisible();
  await expect(reply.locator("section.hcx-card")).toHaveCount(0);

  // Once the loaders give up, the Mermaid sources nothing can draw show as code.
  const mermaidCode = fences.filter({ has: page.locator(".md-bar-label", { hasText: /^mermaid$/ }) });
  await expect(mermaidCode).toHaveCount(2, { timeout: 10_000 });
  await expect(loaders).toHaveCount(0);
  await expect(mermaidCode.nth(0)).toContainText("B{{ unclosed");
  await expect(mermaidCode.nth(1)).toContainText("??? nothing here");
  // The entity-relationship source the dedicated renderer reads nothing in goes to the general
  // renderer instead of waiting for the give-up; it reads each word as an entity and draws them.
  const general = reply.locator(".md-mermaid--ready");
  await expect(general).toHaveCount(1);
  await expect(general.locator(".hcx-general-inline svg")).toContainText("relation");
  await expect(reply.locator(".md-fence")).toHaveCount(5);
  await expect(reply.locator(".md-fence--diagram .md-bar-label")).toHaveText("plain text");
});
