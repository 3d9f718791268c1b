import { expect, test } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { repliesSettled, say } from "./chat-steps";

// A 4 × 4 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAIElEQVR4nGP8z8Dwn4GBgYGJgYGBgYGBgYGB4T8DAwAJ+gMB2PHq2QAAAABJRU5ErkJggg==",
  "base64",
);

test("an image and a text file are attached, sent and opened from the thread", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-files"));
  await page.locator("input[type=file]").setInputFiles([
    { name: "shot.png", mimeType: "image/png", buffer: PNG },
    { name: "pool.py", mimeType: "text/x-python", buffer: Buffer.from("def pool_size(rps):\n    return max(8, rps)\n") },
  ]);
  await expect(page.getByRole("button", { name: "remove shot.png" })).toBeVisible();
  await expect(page.getByRole("button", { name: "remove pool.py" })).toBeVisible();
  await say(page, "what is wrong here");
  await expect(page.locator("article.msg--halcyr")).toHaveCount(1, { timeout: 15_000 });
  await repliesSettled(page);

  // Reopen the chat so the files come from the service, not from the composer's memory.
  await page.reload();
  await page.locator(".chat-row__main").first().click();
  await page.getByRole("button", { name: "open shot.png" }).click();
  const viewer = page.getByRole("dialog", { name: "shot.png" });
  await expect(viewer.getByRole("img", { name: "shot.png" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(viewer).toHaveCount(0);

  await page.getByRole("button", { name: /pool\.py/ }).click();
  const preview = page.getByRole("dialog", { name: "pool.py" });
  await expect(preview.locator("code")).toContainText("def pool_size");
  await expect(preview.locator(".hljs-keyword").first()).toBeVisible();
  await preview.getByRole("button", { name: "close" }).click();
  await expect(preview).toHaveCount(0);
});

test("a refused file is listed and the rest are still attached", async ({ page }) => {
  await signInByApi(page, uniqueEmail("chat-refuse"));
  await page.locator("input[type=file]").setInputFiles([
    { name: "data.bin", mimeType: "application/octet-stream", buffer: Buffer.from([1, 2, 3]) },
    { name: "notes.md", mimeType: "text/markdown", buffer: Buffer.from("# notes") },
  ]);
  await expect(page.getByText("data.bin — unsupported type (images, PDF, Word or text)")).toBeVisible();
  await expect(page.getByRole("button", { name: "remove notes.md" })).toBeVisible();
});
