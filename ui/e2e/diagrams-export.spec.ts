import { inflateSync } from "node:zlib";
import { readFile, writeFile } from "node:fs/promises";
import { expect, test, type Locator, type Page } from "./support/test";
import { askForDiagrams, chartCards, dedicatedCard, lightbox, startsWithPngSignature } from "./diagrams-steps";

// PNG export of the dedicated diagrams and the charts: through the desktop host's bridge when the
// page has one, else as a browser download.

interface BridgeCall {
  command: string;
  args: { name?: unknown; dataBase64?: unknown };
}

/**
 * A stand-in for the desktop host's page bridge that records every call. It answers the saved
 * path like the host, or refuses while `window.__bridgeRefuses` is set.
 */
function installRecordingBridge() {
  const w = window as unknown as { __bridgeCalls: unknown[]; __bridgeRefuses?: boolean; __KESTROW_HOST__: unknown };
  w.__bridgeCalls = [];
  w.__KESTROW_HOST__ = {
    invoke(command: string, args: object) {
      w.__bridgeCalls.push({ command, args });
      return w.__bridgeRefuses ? Promise.reject(new Error("the Downloads folder is not writable")) : Promise.resolve("/tmp/x.png");
    },
  };
}

async function bridgeCalls(page: Page): Promise<BridgeCall[]> {
  return page.evaluate(() => (window as unknown as { __bridgeCalls: BridgeCall[] }).__bridgeCalls);
}

/** Clicks a PNG button, waits for "saved" and answers the single bridge call it made. */
async function exportThroughBridge(page: Page, button: Locator): Promise<{ name: string; png: Buffer }> {
  const before = (await bridgeCalls(page)).length;
  await button.click();
  await expect(button).toHaveText("saved");
  const calls = (await bridgeCalls(page)).slice(before);
  expect(calls.map((c) => c.command)).toEqual(["save_diagram_png"]);
  const { name, dataBase64 } = calls[0]!.args;
  expect(typeof name === "string" && typeof dataBase64 === "string", "name and dataBase64 are texts").toBe(true);
  const base64 = dataBase64 as string;
  // Standard Base64 with padding, in its one canonical spelling.
  expect(base64).toMatch(/^[A-Za-z0-9+/]+={0,2}$/);
  const png = Buffer.from(base64, "base64");
  expect(png.toString("base64")).toBe(base64);
  expectPng(png);
  await writeFile(test.info().outputPath(name as string), png);
  return { name: name as string, png };
}

/** The size a PNG declares in its header. */
function pngSize(png: Buffer): { width: number; height: number } {
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

/** A real PNG with something drawn on it: not one flat colour. */
function expectPng(png: Buffer): void {
  expect(startsWithPngSignature(png), "starts with the PNG signature").toBe(true);
  expect(png.toString("latin1", 12, 16)).toBe("IHDR");
  const chunks: Buffer[] = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const pixels = inflateSync(Buffer.concat(chunks));
  expect(new Set(pixels).size, "the image is not blank").toBeGreaterThan(16);
}

/** The layout width of the element an export draws, rounded up: the PNG is twice that. */
async function naturalWidth(element: Locator): Promise<number> {
  return element.evaluate((el) => Math.ceil((el as HTMLElement).offsetWidth));
}

test.describe("inside the desktop host", () => {
  test.beforeEach(async ({ page }) => {
    await page.addInitScript(installRecordingBridge);
  });

  test("every kind hands save_diagram_png a clean name and canonical Base64 of a PNG", async ({ page }) => {
    const reply = await askForDiagrams(page, "diagrams-bridge", "erd and sequence and flowchart and chart and boxes please");
    const cases: Array<{ kind: string; card: Locator; button: string; prefix: string; drawing: string }> = [
      { kind: "ERD", card: dedicatedCard(reply, "Schema"), button: "Download diagram as PNG", prefix: "erd-", drawing: ".aterd-drawing" },
      { kind: "sequence", card: dedicatedCard(reply, "Sequence"), button: "Download diagram as PNG", prefix: "sequence-", drawing: ".atseq-drawing" },
      { kind: "flowchart", card: reply.locator("section.hcx-flowf-card"), button: "Download diagram as PNG", prefix: "graph-", drawing: ".hcx-flowf-drawing" },
      { kind: "chart", card: chartCards(reply).first(), button: "Download chart as PNG", prefix: "chart-", drawing: ".hcxch-body" },
      { kind: "box graph", card: reply.locator("section.agr-card"), button: "Download diagram as PNG", prefix: "graph-", drawing: ".agr-drawing" },
    ];
    const names = new Set<string>();
    for (const { kind, card, button, prefix, drawing } of cases) {
      // A drawing placed by the layout worker is exported once the layout has answered.
      await expect(card.locator(drawing).first()).not.toHaveAttribute("aria-busy", "true");
      const { name, png } = await exportThroughBridge(page, card.getByRole("button", { name: button }));
      expect(name, kind).toMatch(new RegExp(`^${prefix}[0-9a-z]+\\.png$`));
      names.add(name);
      // Drawn at twice its natural size, whatever the card's zoom.
      expect(pngSize(png).width, kind).toBe(2 * (await naturalWidth(card.locator(drawing).first())));
    }
    expect(names.size, "each source has its own file name").toBe(cases.length);
  });

  test("the full-window export of a zoomed ERD matches the inline one; a refusal reads “failed”", async ({ page }) => {
    const reply = await askForDiagrams(page, "diagrams-bridge-full", "erd");
    const card = dedicatedCard(reply, "Schema");
    // The cards sit on a grid until the layered layout answers; both exports wait for it.
    await expect(card.locator(".aterd-drawing")).toHaveAttribute("aria-busy", "false");
    const inline = await exportThroughBridge(page, card.getByRole("button", { name: "Download diagram as PNG" }));

    await card.getByRole("button", { name: "Open diagram full screen" }).click();
    const dialog = lightbox(page);
    await expect(dialog.locator(".aterd-drawing")).toHaveAttribute("aria-busy", "false");
    await dialog.getByRole("button", { name: "zoom in" }).click();
    await dialog.getByRole("button", { name: "zoom in" }).click();
    const full = await exportThroughBridge(page, dialog.getByRole("button", { name: "Download diagram as PNG" }));
    // Same source, same file name; the zoom does not change the exported size.
    expect(full.name).toBe(inline.name);
    expect(pngSize(full.png)).toEqual(pngSize(inline.png));

    await page.evaluate(() => {
      (window as unknown as { __bridgeRefuses: boolean }).__bridgeRefuses = true;
    });
    const png = dialog.getByRole("button", { name: "Download diagram as PNG" });
    await png.click();
    await expect(png).toHaveText("failed");
    // The word goes back after a moment; the host's reason is never shown.
    await expect(png).toHaveText("⇩");
    await expect(page.getByText("not writable")).toHaveCount(0);
  });
});

test("without a host a chart is downloaded as a PNG named like the host's file", async ({ page }) => {
  const reply = await askForDiagrams(page, "diagrams-download", "a chart");
  const card = chartCards(reply).filter({ hasText: "Cost by step" });
  const button = card.getByRole("button", { name: "Download chart as PNG" });
  const [download] = await Promise.all([page.waitForEvent("download"), button.click()]);
  await expect(button).toHaveText("saved");
  const file = await readFile(await download.path());
  expectPng(file);
  expect(pngSize(file).width).toBe(2 * (await naturalWidth(card.locator(".hcxch-body"))));
  const downloaded = download.suggestedFilename();
  expect(downloaded).toMatch(/^chart-[0-9a-z]+\.png$/);

  // The same chart saved through the host gets the same name and the same picture size.
  await page.evaluate(installRecordingBridge);
  await expect(button).toHaveText("png");
  const hosted = await exportThroughBridge(page, button);
  expect(hosted.name).toBe(downloaded);
  expect(pngSize(hosted.png)).toEqual(pngSize(file));
});
