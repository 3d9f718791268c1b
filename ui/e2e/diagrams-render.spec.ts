import AxeBuilder from "@axe-core/playwright";
import { expect, test, watchContentSecurity, type Locator, type Page } from "./support/test";
import { askForDiagrams, chartCards, dedicatedCard, generalDiagrams, lightbox, screenshotThread } from "./diagrams-steps";

// One reply carries a diagram of every kind; the tests here share it (rendering it takes a while).
test.describe.configure({ mode: "serial" });

const ASK = "show me an erd, a sequence, a flowchart, a class diagram, a pie, an xychart, a chart and boxes";

let page: Page;
let reply: Locator;
let violations: string[] = [];

test.beforeAll(async ({ browser }) => {
  // A page of its own context: the accessibility check needs one.
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  violations = await watchContentSecurity(context);
  page = await context.newPage();
  reply = await askForDiagrams(page, "diagrams-all", ASK);
});

test.afterEach(() => {
  expect(violations, "content-security-policy violations").toEqual([]);
});

test.afterAll(async () => {
  await page.context().close();
});

test("a reply draws every diagram and chart kind and leaves none as code", async () => {
  // Six chart fences, the Mermaid pie and the two xycharts are all chart cards.
  await expect(chartCards(reply)).toHaveCount(9);
  for (const kind of ["line", "bars", "columns", "donut", "scatter", "sparks"]) {
    await expect(chartCards(reply).filter({ hasText: `· ${kind} —` }).first()).toBeVisible();
  }
  await expect(chartCards(reply).filter({ hasText: "Spend by provider" }).locator("svg").first()).toBeVisible();
  await expect(chartCards(reply).filter({ hasText: "Runs per day" }).locator("svg").first()).toBeVisible();
  await expect(chartCards(reply).filter({ hasText: "p95 latency (ms)" }).locator("svg").first()).toBeVisible();

  // The dedicated renderers: the five ERD tables, the sequence's participants, the flowchart's nodes.
  const erd = dedicatedCard(reply, "Schema");
  await expect(erd).toBeVisible();
  for (const table of ["CUSTOMER", "ORDER", "LINE_ITEM", "PRODUCT", "TENANT"]) {
    await expect(erd.getByText(table, { exact: true }).first()).toBeVisible();
  }
  const sequence = dedicatedCard(reply, "Sequence");
  await expect(sequence).toBeVisible();
  await expect(sequence.getByText("Kestrow", { exact: true }).first()).toBeVisible();
  const graph = reply.locator("section.hcx-flowf-card");
  await expect(graph).toBeVisible();
  await expect(graph.getByText("Extract contract", { exact: true })).toBeVisible();
  await expect(graph.getByText("Flag drift", { exact: true })).toBeVisible();

  // The class diagram goes to the general renderer.
  await expect(generalDiagrams(reply)).toHaveCount(1, { timeout: 15_000 });
  await expect(generalDiagrams(reply)).toContainText("ChatStore");

  // The box drawings: the stage flow, the boxes side by side and the box graph are drawn.
  await expect(reply.locator("section.agrf-card").filter({ hasText: "Release pipeline" })).toBeVisible();
  await expect(reply.locator("section.agrf-card").filter({ hasText: "3 stages" })).toBeVisible();
  await expect(reply.locator("section.agr-card").filter({ hasText: "Checkout" })).toBeVisible();

  // Nothing fell back to its source.
  await expect(reply.locator(".md-fence")).toHaveCount(0);
  await expect(reply.locator(".md-loader")).toHaveCount(0);

  await screenshotThread(page, test.info().outputPath("diagrams-thread.png"));
});

/** The on-screen box of the zoomable drawing inside the full-window viewer. */
async function drawingBox(dialog: Locator): Promise<{ x: number; y: number; width: number; height: number }> {
  const box = await dialog.locator("[style*='scale(']").first().boundingBox();
  expect(box, "the viewer shows no zoomable drawing").not.toBeNull();
  return box!;
}

const drawingWidth = async (dialog: Locator) => (await drawingBox(dialog)).width;

/** Whether the drawing lies wholly inside the viewer's body. */
async function drawingFits(dialog: Locator): Promise<boolean> {
  const d = await drawingBox(dialog);
  const b = (await dialog.locator(".hcx-full-body").boundingBox())!;
  return d.x >= b.x - 1 && d.y >= b.y - 1 && d.x + d.width <= b.x + b.width + 1 && d.y + d.height <= b.y + b.height + 1;
}

const FULL_WINDOW: Array<{ kind: string; card: (reply: Locator) => Locator; caption: string; shows: string; close: "button" | "escape" | "backdrop" }> = [
  { kind: "ERD", card: (r) => dedicatedCard(r, "Schema"), caption: "entity map", shows: "LINE_ITEM", close: "button" },
  { kind: "sequence", card: (r) => dedicatedCard(r, "Sequence"), caption: "sequence", shows: "plan the graph of work", close: "escape" },
  { kind: "flowchart", card: (r) => r.locator("section.hcx-flowf-card"), caption: "graph", shows: "Update docs", close: "backdrop" },
];

for (const { kind, card, caption, shows, close } of FULL_WINDOW) {
  test(`the ${kind} opens full-window, zooms with its buttons and closes (${close})`, async () => {
    const open = card(reply).getByRole("button", { name: "Open diagram full screen" });
    await open.click();
    const dialog = lightbox(page);
    await expect(dialog).toBeVisible();
    await expect(dialog.locator(".hcx-full-caption")).toHaveText(caption);
    await expect(dialog.getByText(shows, { exact: true }).first()).toBeVisible();
    await expect(dialog.getByRole("button", { name: "close" })).toBeFocused();

    const home = await drawingWidth(dialog);
    await dialog.getByRole("button", { name: "zoom in" }).click();
    await expect.poll(() => drawingWidth(dialog)).toBeCloseTo(home * 1.15, 0);
    await dialog.getByRole("button", { name: "zoom out" }).click();
    await expect.poll(() => drawingWidth(dialog)).toBeCloseTo(home * 1.15 * 0.87, 0);
    // Zoomed in past the window, "fit" brings the whole drawing back into view.
    for (let i = 0; i < 4; i++) await dialog.getByRole("button", { name: "zoom in" }).click();
    await expect.poll(() => drawingFits(dialog)).toBe(false);
    await dialog.getByRole("button", { name: "fit" }).click();
    await expect.poll(() => drawingFits(dialog)).toBe(true);
    await page.screenshot({ path: test.info().outputPath(`full-window-${kind}.png`) });

    if (close === "button") await dialog.getByRole("button", { name: "close" }).click();
    if (close === "escape") await page.keyboard.press("Escape");
    if (close === "backdrop") await dialog.click({ position: { x: 4, y: 4 } });
    await expect(dialog).toHaveCount(0);
    await expect(open).toBeFocused();
  });
}

test("a general-renderer diagram opens on a stage: the wheel zooms, a double-click resets, Escape closes", async () => {
  const fence = generalDiagrams(reply);
  await fence.getByRole("button", { name: "Open diagram full screen" }).click();
  const dialog = lightbox(page);
  await expect(dialog).toBeVisible();
  const stage = dialog.locator(".hcx-stage");
  await expect(stage.locator("svg")).toContainText("ChatStore");
  await expect(stage).toHaveAttribute("data-scale", "1");

  await stage.hover();
  for (let i = 0; i < 12; i++) await page.mouse.wheel(0, -400);
  // Zooming in stops at eight times the natural size.
  await expect(stage).toHaveAttribute("data-scale", "8");
  await stage.dblclick();
  await expect(stage).toHaveAttribute("data-scale", "1");
  await page.mouse.wheel(0, 200);
  await expect.poll(async () => Number(await stage.getAttribute("data-scale"))).toBeCloseTo(Math.exp(-0.0015 * 200), 3);

  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  // Pan and zoom are not kept: the next opening starts at the natural size.
  await fence.getByRole("button", { name: "Open diagram full screen" }).click();
  await expect(lightbox(page).locator(".hcx-stage")).toHaveAttribute("data-scale", "1");
  await lightbox(page).getByRole("button", { name: "close" }).click();
  await expect(lightbox(page)).toHaveCount(0);
});

const opacityOf = (target: Locator) => target.evaluate((el) => Number(getComputedStyle(el).opacity));

test("hovering a stage of a stage flow dims the stages not next to it, and leaving brings them back", async () => {
  const flow = reply.locator("section.agrf-card").filter({ hasText: "Release pipeline" });
  const stage = (title: string) => flow.locator(".agrf-stage").filter({ has: page.locator(".agrf-stage-title", { hasText: new RegExp(`^${title}$`) }) });
  await flow.scrollIntoViewIfNeeded();
  // Drawn in: every stage at full strength.
  for (const title of ["Build", "Verify", "Release"]) await expect.poll(() => opacityOf(stage(title))).toBe(1);
  await stage("Build").hover();
  await expect.poll(() => opacityOf(stage("Release"))).toBeCloseTo(0.35, 2);
  expect(await opacityOf(stage("Build"))).toBe(1);
  expect(await opacityOf(stage("Verify"))).toBe(1);
  await page.mouse.move(2, 2);
  await expect.poll(() => opacityOf(stage("Release"))).toBe(1);
});

test("the sequence walkthrough draws in the current message, a dashed reply as well as a solid call", async () => {
  const sequence = dedicatedCard(reply, "Sequence");
  const bar = sequence.getByRole("group", { name: "walkthrough" });
  const stepText = bar.locator(".atseq-step-text");
  const stepOver = bar.getByRole("button", { name: "step over" });
  await sequence.scrollIntoViewIfNeeded();
  // The animations running in the current step and the stroke each leaves the line with.
  const drawn = () =>
    sequence.locator(".atseq-current").evaluate((g) =>
      g.getAnimations({ subtree: true }).map((a) => (a as CSSAnimation).animationName).filter((name) => name === "atseq-draw"),
    );
  await stepOver.click();
  await expect(stepText).toHaveText("types a task");
  await expect.poll(drawn).toEqual(["atseq-draw"]);
  for (let i = 0; i < 8 && (await stepText.textContent()) !== "result"; i++) await stepOver.click();
  await expect(stepText).toHaveText("result");
  await expect(sequence.locator(".atseq-current .atseq-msg-line")).toHaveAttribute("data-dashed", "true");
  await expect.poll(drawn).toEqual(["atseq-draw"]);
  // Drawn in, the reveal covers the whole dashed line.
  await expect
    .poll(() => sequence.locator(".atseq-current .atseq-draw-mask").evaluate((el) => getComputedStyle(el).strokeDashoffset))
    .toBe("0px");
});

test("a thread full of diagrams has no serious or critical accessibility violation", async () => {
  const result = await new AxeBuilder({ page }).include(".thread").analyze();
  const serious = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  expect(serious.map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 5).map((n) => n.target.join(" ")).join(", ")}`)).toEqual([]);
});
