import { expect, test } from "./support/test";
import { armFault, clearFaults } from "./support/devservice";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { DEFAULT_CONTROLS, consolePane, runControls, sessionOf, startRun, statusPill } from "./runs-steps";

test.afterEach(async ({ request }) => {
  await clearFaults(request);
  await runControls(request, DEFAULT_CONTROLS);
});

test("a run streams its stages into the console and waits at its gate until approved", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("runs-live"));
  await runControls(request, { step_ms: 120 });
  const runId = await startRun(request, await sessionOf(page), { gate: "repo_write" });
  await page.goto(`/runs/${runId}`);

  const stepper = page.getByRole("navigation", { name: "Stages" });
  await expect(stepper.getByRole("button", { name: "Intake" })).toBeVisible();
  await expect(consolePane(page).locator(".stage__head")).toContainText("stage");
  // Tool calls stream in while the stage works.
  await expect(consolePane(page).locator(".tool-call, .edit-diff, .subagent").first()).toBeVisible();

  // The run stops at the gate on "Implement".
  const approval = page.getByRole("region", { name: "approval required" }).locator(".approval");
  await expect(approval).toBeVisible({ timeout: 30_000 });
  await expect(statusPill(page)).toHaveText("blocked");
  await expect(approval).toContainText("REPO_WRITE");
  await expect(approval).toContainText("This step will write to a tracked repository.");
  await expect(page.locator(".console__lifecycle")).toContainText("Approval required — ");

  // A refused decision shows the service's problem in place and keeps the reason.
  await armFault(request, { path: "/v1/runs/{run_id}/approvals/{node_id}", method: "POST", status: 422, body: "problem", times: 1 });
  await approval.getByPlaceholder("Reason (optional)").fill("checked the diff");
  await approval.getByRole("button", { name: "approve" }).click();
  await expect(approval.getByRole("alert")).toContainText("422");
  await expect(approval.getByPlaceholder("Reason (optional)")).toHaveValue("checked the diff");

  await approval.getByRole("button", { name: "approve" }).click();
  await expect(approval).toHaveCount(0);
  await expect(statusPill(page)).toHaveText("done", { timeout: 30_000 });
  await expect(page.locator(".console__lifecycle")).toContainText(/Run completed( · quality \d\.\d\d)?\./);
  await expect(page.getByRole("button", { name: "cancel" })).toHaveCount(0);
});

test("cancelling a run stops it and says so", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("runs-cancel"));
  await runControls(request, { step_ms: 1500 });
  const runId = await startRun(request, await sessionOf(page));
  await page.goto(`/runs/${runId}`);
  await expect(statusPill(page)).toHaveText(/running|pending/);
  await page.getByRole("button", { name: "cancel" }).click();
  await expect(statusPill(page)).toHaveText("cancelled");
  await expect(page.locator(".console__lifecycle")).toContainText("Run cancelled.");
  await expect(page.getByRole("button", { name: /cancel/ })).toHaveCount(0);
});

test("an html artifact previews and opens without running its script; a file downloads", async ({ page, request, context }) => {
  await signInByApi(page, uniqueEmail("runs-artifacts"));
  await runControls(request, { step_ms: 20 });
  const runId = await startRun(request, await sessionOf(page));
  await page.goto(`/runs/${runId}`);
  await expect(statusPill(page)).toHaveText("done", { timeout: 30_000 });
  const ran: string[] = [];
  await page.exposeFunction("reportScript", (what: string) => ran.push(what));
  await page.evaluate(() => window.addEventListener("message", (e) => (window as unknown as { reportScript(s: string): void }).reportScript(String(e.data))));

  await page.getByRole("button", { name: /Artifacts/ }).click();
  const list = page.getByRole("list", { name: "Artifacts" });
  await list.getByRole("button", { name: /Rendered preview/ }).click();
  const frame = page.locator("iframe.artifact-preview__frame");
  await expect(frame).toHaveAttribute("sandbox", "");
  await expect(frame.contentFrame().getByRole("heading", { name: "Preview" })).toBeVisible();
  await expect(frame.contentFrame().locator("body")).not.toHaveAttribute("data-script-ran", "yes");

  // Open ↗: a new window whose page carries the artifact in a no-script frame.
  const [popup] = await Promise.all([context.waitForEvent("page"), page.getByRole("button", { name: "Open ↗" }).click()]);
  await popup.waitForLoadState();
  const inner = popup.locator("iframe").contentFrame();
  await expect(inner.getByRole("heading", { name: "Preview" })).toBeVisible();
  await expect(inner.locator("body")).not.toHaveAttribute("data-script-ran", "yes");
  expect(await popup.evaluate(() => document.scripts.length)).toBe(0);
  await popup.close();
  expect(ran).toEqual([]);

  // Download: the file lands under its own name with its bytes.
  await list.getByRole("button", { name: /Summary/ }).click();
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download" }).click()]);
  expect(download.suggestedFilename()).toBe("summary.md");
  const path = await download.path();
  const { readFile } = await import("node:fs/promises");
  expect(await readFile(path, "utf8")).toContain("# Summary");
});

test("the timeline shows every step of a finished run at a glance and replays it", async ({ page, request }) => {
  await signInByApi(page, uniqueEmail("runs-timeline"));
  await runControls(request, { step_ms: 60 });
  const runId = await startRun(request, await sessionOf(page));
  await page.goto(`/runs/${runId}`);
  await expect(statusPill(page)).toHaveText("done", { timeout: 30_000 });
  await page.getByRole("link", { name: "Timeline" }).click();
  await expect(page).toHaveURL(new RegExp(`/runs/${runId}/timeline$`));

  const timeline = page.getByRole("region", { name: "Run timeline" });
  await expect(timeline.locator(".status-pill")).toHaveText("completed");
  await expect(timeline.getByText(/The overview shows every step at a glance · 4 complete\./)).toBeVisible();
  await expect(timeline.getByText("1 phase · 4 steps")).toBeVisible();
  await expect(timeline.getByText("4 of 4 steps complete. Click any cell to inspect its step.")).toBeVisible();
  await expect(timeline.getByRole("button", { name: "cancel run" })).toHaveCount(0);

  const cells = timeline.getByRole("group", { name: "Steps at a glance" }).getByRole("button");
  await expect(cells).toHaveCount(4);
  await cells.nth(2).click();
  await expect(cells.nth(2)).toHaveAttribute("aria-pressed", "true");
  await expect(timeline.locator(".phase-row").nth(2)).toHaveAttribute("aria-current", "true");
  await expect(timeline.getByRole("button", { name: "Replay" })).toBeEnabled({ timeout: 10_000 });
  await expect(timeline.locator(".phase-row").nth(2)).not.toHaveAttribute("aria-current", "true");

  await timeline.getByRole("link", { name: "‹ Console" }).click();
  await expect(page).toHaveURL(new RegExp(`/runs/${runId}$`));
});
