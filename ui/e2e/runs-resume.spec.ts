import { expect, test } from "./support/test";
import { groupTranscriptBySteps } from "../runs/grouping";
import { applyRunEvent, emptyTranscript } from "../runs/transcript";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { DEFAULT_CONTROLS, allEvents, approveGate, connState, consolePane, dropStreams, runControls, runTrace, sessionOf, startRun, statusPill } from "./runs-steps";

test.afterEach(async ({ request }) => {
  await runControls(request, DEFAULT_CONTROLS);
});

test("a run survives its stream dropped ten times with nothing repeated or missing", async ({ page, request }) => {
  test.setTimeout(120_000);
  await signInByApi(page, uniqueEmail("runs-resume"));
  // Pieces cut inside lines and CR LF pairs, repeated ids and malformed events on every connection.
  await runControls(request, { step_ms: 250, split: true, repeat_ids: true, noise: true });
  const session = await sessionOf(page);
  // The gate holds the run open however slowly the drops go; it is approved after the last one.
  const runId = await startRun(request, session, { gate: "repo_write" });
  await page.goto(`/runs/${runId}`);

  for (let drop = 0; drop < 10; drop++) {
    await expect(connState(page)).toHaveAttribute("data-conn", "open", { timeout: 20_000 });
    await page.waitForTimeout(300);
    await dropStreams(request, runId);
    await expect(connState(page)).not.toHaveAttribute("data-conn", "open");
  }
  await expect(connState(page)).toHaveAttribute("data-conn", "open", { timeout: 20_000 });
  await approveGate(request, session, runId);
  await expect(statusPill(page)).toHaveText("done", { timeout: 60_000 });
  await expect(connState(page)).toHaveAttribute("data-conn", "closed");

  // What the service holds: its trace, and its events read plainly and folded once from the start.
  await runControls(request, DEFAULT_CONTROLS);
  const trace = await runTrace(request, session, runId);
  const events = await allEvents(request, session, runId);
  const reference = events.reduce(applyRunEvent, emptyTranscript);
  const groups = groupTranscriptBySteps(reference.items, trace.steps);

  const stepper = page.getByRole("navigation", { name: "Stages" });
  await expect(stepper.getByRole("button")).toHaveText(trace.steps.map((s) => s.action_label || s.action));
  for (const step of trace.steps) {
    await stepper.getByRole("button", { name: step.action_label || step.action, exact: true }).click();
    const group = groups.find((g) => g.stepId === `step-${step.idx}`)!;
    const expected = group.items.filter((i) => i.kind === "tool" || i.kind === "user" || i.kind === "assistant").map((i) => i.key);
    await expect(consolePane(page).locator("[data-row-key]")).toHaveCount(expected.length);
    expect(await consolePane(page).locator("[data-row-key]").evaluateAll((rows) => rows.map((r) => (r as HTMLElement).dataset.rowKey))).toEqual(expected);
  }
  const lifecycle = reference.items.filter((i) => i.kind === "lifecycle").map((i) => ("text" in i ? i.text : ""));
  await expect(page.locator(".console__lifecycle li")).toHaveText(lifecycle.map((t) => new RegExp(t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"))));
});
