import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";
import { chatList } from "./chat-steps";

// Two accounts share "Halcyr Demo" (every new account joins it): one hands context to the
// other, who picks it up into a new chat and rejects the welcome packet.

async function seriousViolations(page: Page) {
  const result = await new AxeBuilder({ page }).include(".overlay").analyze();
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

const exactly = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

async function useDemoWorkspace(page: Page) {
  await page.getByRole("button", { name: "Workspaces" }).click();
  const drawer = page.getByRole("dialog", { name: "Workspaces" });
  await drawer.getByRole("button", { name: "Halcyr Demo · member" }).click();
  await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId)).toBe("ws_demo");
}

test("a packet handed to a teammate is picked up into a new chat; the welcome packet is rejected", async ({ browser, page }) => {
  const senderEmail = uniqueEmail("sender");
  const recipientEmail = uniqueEmail("recipient");
  const recipientName = recipientEmail.split("@")[0];
  const sender = await signInByApi(page, senderEmail);
  const otherContext = await browser.newContext();
  const other = await otherContext.newPage();
  await signInByApi(other, recipientEmail);

  // The sender hands off in the shared workspace.
  await useDemoWorkspace(page);
  await page.getByRole("button", { name: "Hand off context" }).click();
  const panel = page.getByRole("dialog", { name: "Hand off context" });
  await expect(panel.getByText("Pick a person, say what to send, and hit Dispatch. The Context Courier takes it from there.")).toBeVisible();
  await panel.getByRole("button", { name: /pick a person|Ines Marlow/ }).click();
  await expect(panel.getByRole("status").filter({ hasText: /people in this workspace/ })).toBeVisible();
  const people = panel.getByRole("list", { name: "People" });
  await expect(people.getByRole("button", { name: /Ines Marlow/ })).toBeVisible();
  await expect(people.getByRole("button", { name: new RegExp(exactly(senderEmail.split("@")[0])) })).toHaveCount(0); // never oneself
  await panel.getByRole("searchbox", { name: "search people" }).fill(recipientName);
  await expect(people.getByRole("button")).toHaveCount(1);
  await people.getByRole("button", { name: new RegExp(exactly(recipientName)) }).click();
  await expect(panel.getByRole("button", { name: new RegExp(`^${exactly(recipientName)} member`) })).toBeVisible();
  expect(await seriousViolations(page)).toEqual([]);

  await panel.getByRole("textbox", { name: "What to send" }).fill("Check the drift run. Can you verify the bench?");
  await panel.getByRole("textbox", { name: "What to send" }).press("Control+Enter");
  await expect(panel.getByText("Understood: “Check the drift run.” · assembled 1 relevant fragment.")).toBeVisible();
  await expect(panel.getByText(`Sent to ${recipientName}`)).toBeVisible({ timeout: 15_000 });
  await expect(panel.getByText(/^Stored packet hp_\w{5}\.\.\. · checksum [0-9a-f]{8}\.\.\.\.$/)).toBeVisible();
  // Delivered: no second dispatch until the panel closes, which it does by itself.
  await expect(panel.getByRole("button", { name: "Dispatch" })).toBeDisabled();
  await expect(panel).toHaveCount(0, { timeout: 5_000 });

  // The teammate sees it arrive, reads the briefing and picks it up.
  const inboundButton = other.getByRole("button", { name: "Inbound · 2 parcels" });
  await other.reload();
  await expect(inboundButton).toBeVisible();
  await inboundButton.click();
  const inbound = other.getByRole("dialog", { name: "Inbound hand-offs" });
  await expect(inbound.getByRole("heading", { name: `Incoming from ${sender.sub}` })).toBeVisible();
  await expect(inbound.getByText(`Arc-link inbound from ${sender.sub}`)).toBeVisible();
  await expect(inbound.getByRole("heading", { name: "Briefed · 1 fragment" })).toBeVisible({ timeout: 8_000 });
  await expect(inbound.getByText("Can you verify the bench?")).toBeVisible();
  await expect(inbound.getByText("Review the received fragments first, then return concrete risks and next actions.")).toBeVisible();
  expect(await seriousViolations(other)).toEqual([]);
  await inbound.getByRole("button", { name: "Pick up where they left off" }).click();

  await expect(inbound).toHaveCount(0);
  await expect(other).toHaveURL(/\/$/);
  await expect(other.getByRole("status").filter({ hasText: "Picked up hand-off" })).toBeVisible();
  await expect(other.locator(".screen-area").getByText(`Picking up ${sender.sub}'s handoff: Check the drift run.`)).toBeVisible({ timeout: 15_000 });
  await expect(chatList(other).locator(".chat-row__title").filter({ hasText: /Picking up/ })).toBeVisible();
  await expect(other.getByRole("button", { name: "Inbound · 1 parcel" })).toBeVisible();

  // The welcome packet is rejected from its parcel view; the picked-up one can no longer be handled.
  await other.getByRole("button", { name: "Inbound · 1 parcel" }).click();
  await expect(inbound.getByRole("button", { name: "Packet consumed" })).toBeDisabled();
  await inbound.getByRole("button", { name: /Welcome to Halcyr Demo/ }).click();
  await expect(inbound.getByRole("heading", { name: "Briefed · 1 fragment" })).toBeVisible({ timeout: 8_000 });
  await inbound.getByRole("button", { name: "View parcel" }).click();
  await expect(inbound.getByText("Workspace overview")).toBeVisible();
  await inbound.getByRole("button", { name: "Reject" }).click();
  await expect(inbound).toHaveCount(0);
  await expect(other.getByRole("button", { name: "Inbound hand-offs" })).toBeVisible();

  await otherContext.close();
});

test("a refused delivery says so, records nothing as delivered and lets the operator send again", async ({ page }) => {
  await signInByApi(page, uniqueEmail("refused"));
  await useDemoWorkspace(page);
  await page.request.post("/_dev/faults", { data: { method: "POST", path: "/v1/handoff", status: 503, times: 1 } });
  await page.getByRole("button", { name: "Hand off context" }).click();
  const panel = page.getByRole("dialog", { name: "Hand off context" });
  const dispatch = panel.getByRole("button", { name: "Dispatch" });
  await expect(dispatch).toBeEnabled();
  await dispatch.click();
  await expect(panel.getByText(/^Delivery failed: /)).toBeVisible({ timeout: 15_000 });
  await expect(panel.getByText("ctx-handoff did not accept the packet. Nothing was recorded as delivered.")).toBeVisible();
  await expect(dispatch).toBeEnabled();
  await dispatch.click();
  await expect(panel.getByText(/^Sent to /)).toBeVisible({ timeout: 15_000 });
  await page.request.delete("/_dev/faults");
});
