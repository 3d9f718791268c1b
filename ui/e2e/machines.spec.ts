import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { signInByApi, uniqueEmail } from "./support/signIn";

const bearer = (token: string) => ({ Authorization: `Bearer ${token}` });

async function seriousViolations(page: Page): Promise<string[]> {
  return (await new AxeBuilder({ page }).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

async function refreshList(page: Page) {
  await page.getByRole("button", { name: "Refresh" }).click();
  await expect(page.getByRole("button", { name: "Refresh" })).toBeEnabled();
}

test("a machine is paired with the code on screen, goes offline and is revoked", async ({ page, request }) => {
  const { token } = await signInByApi(page, uniqueEmail("machines"));
  await page.goto("/machines");
  await expect(page.getByRole("heading", { name: "Machines" })).toBeVisible();
  await expect(page.getByText("No machines paired yet.")).toBeVisible();

  await page.getByRole("button", { name: "Pair a machine" }).first().click();
  const dialog = page.getByRole("dialog");
  await expect(dialog.getByRole("heading", { name: "Pair a machine" })).toBeVisible();
  await expect(dialog.getByPlaceholder("MacBook Pro")).toBeFocused();
  await page.keyboard.type("E2E Mac");
  await page.keyboard.press("Enter");
  await expect(dialog.getByRole("heading", { name: "Pair this code with your machine" })).toBeVisible();
  const code = (await dialog.getByLabel("Pairing code").textContent())!.trim();
  expect(code).toMatch(/^[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}$/);
  await expect(dialog.getByText(/^Expires in \d+:\d\d$/)).toBeVisible();
  await expect(dialog.getByLabel("Command")).toContainText(code);
  expect(await seriousViolations(page)).toEqual([]);

  // The simulated host agent redeems the code read off the screen.
  const redeemed = await request.post("/_dev/host-agents/redeem", { data: { pairing_code: code } });
  expect(redeemed.status()).toBe(200);
  const id = (await redeemed.json()).host_agent_id as string;
  await dialog.getByRole("button", { name: "Done" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await expect(page.locator("body")).not.toContainText(code);

  await refreshList(page);
  const row = page.getByRole("button", { name: /E2E Mac/ });
  await expect(row).toContainText("connected · 2 directories");
  await expect(row.getByRole("img", { name: "connected" })).toBeVisible();
  await row.click();
  const detail = page.getByRole("region", { name: "E2E Mac" });
  await expect(detail.getByText(id)).toBeVisible();
  await expect(detail.getByText("e2e-mac.local")).toBeVisible();
  await expect(detail.getByText("500 GB")).toBeVisible();
  const roots = detail.getByRole("list", { name: "Directories" });
  await expect(roots.getByRole("listitem").first()).toContainText("read / write ~/code halcyr-core");
  await expect(roots.getByRole("listitem").nth(1)).toContainText("read only ~");
  await expect(detail.getByRole("list", { name: "Engines" })).toContainText("halcyr-engine 2.3.1");
  expect(await seriousViolations(page)).toEqual([]);

  expect((await request.post(`/_dev/host-agents/${id}/presence`, { data: { presence: "offline" } })).status()).toBe(200);
  await refreshList(page);
  await expect(row).toContainText(/last seen (just now|\dm ago) · 2 directories/);
  await expect(row.getByRole("img", { name: "not connected" })).toBeVisible();

  page.once("dialog", (confirm) => {
    expect(confirm.message()).toContain('Revoke "E2E Mac"?');
    void confirm.accept();
  });
  await detail.getByRole("button", { name: "Revoke" }).click();
  await expect(page.getByText("Machine revoked")).toBeVisible();
  await expect(row).toContainText(/revoked just now · operator revoked/);
  await expect(detail.getByRole("button", { name: "Revoke" })).toHaveCount(0);
  await expect(detail).toContainText("The record is kept: it is the audit trail of a machine that was trusted.");

  const listed = await (await request.get("/v1/host-agents", { headers: bearer(token) })).json();
  expect(listed.items.map((m: { state: string }) => m.state)).toEqual(["revoked"]);
});

test("a page of another origin cannot pair a machine", async ({ page, request, baseURL }) => {
  const { token } = await signInByApi(page, uniqueEmail("machines-origin"));
  await page.route("http://evil.test/**", (route) =>
    route.fulfill({ contentType: "text/html", body: "<!doctype html><title>elsewhere</title><p>elsewhere</p>" }),
  );
  await page.goto("http://evil.test/");
  const outcome = await page.evaluate(
    async ({ base, token }) => {
      try {
        const answer = await fetch(`${base}/v1/host-agents/pair`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
          body: JSON.stringify({ display_name: "Foreign" }),
        });
        return `answered ${answer.status}`;
      } catch {
        return "blocked";
      }
    },
    { base: baseURL!, token },
  );
  expect(outcome).not.toBe("answered 201");

  // Whatever the browser does, the service refuses the foreign Origin itself.
  const refused = await request.post("/v1/host-agents/pair", {
    headers: { ...bearer(token), Origin: "http://evil.test" },
    data: { display_name: "Foreign" },
  });
  expect(refused.status()).toBe(403);
  const listed = await (await request.get("/v1/host-agents", { headers: bearer(token) })).json();
  expect(listed.items).toEqual([]);
});
