import AxeBuilder from "@axe-core/playwright";
import { expect, test, type Page } from "./support/test";
import { latestCode } from "./support/devservice";
import { signInByApi, typeCode, uniqueEmail } from "./support/signIn";

const drawer = (page: Page) => page.getByRole("dialog", { name: "Workspaces" });
const toast = (page: Page, text: string) => expect(page.getByText(text, { exact: true })).toBeVisible();
const activeWorkspace = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("halcyr_auth")!).activeWorkspaceId as string | null);

async function openDrawer(page: Page) {
  await page.getByRole("button", { name: "Workspaces" }).click();
  await expect(drawer(page)).toBeVisible();
}

async function createWorkspace(page: Page, name: string) {
  await openDrawer(page);
  await drawer(page).getByRole("button", { name: "New workspace" }).click();
  const dialog = page.getByRole("dialog", { name: "Create workspace" });
  await dialog.getByPlaceholder("Client X").fill(name);
  await dialog.getByPlaceholder("Client X").press("Enter");
  await toast(page, `Created ${name} — you're in it now`);
  await expect(dialog).toHaveCount(0);
}

async function openSettings(page: Page) {
  await openDrawer(page);
  await drawer(page).getByRole("button", { name: "Workspace settings" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Workspace settings" })).toBeVisible();
}

/** A PNG drawn by the browser itself, wider than tall so the crop has somewhere to move. */
async function pngFile(page: Page) {
  const dataUrl = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 300;
    canvas.height = 200;
    const c = canvas.getContext("2d")!;
    c.fillStyle = "#3ED3C9";
    c.fillRect(0, 0, 300, 200);
    c.fillStyle = "#8B7CF8";
    c.fillRect(100, 50, 100, 100);
    return canvas.toDataURL("image/png");
  });
  return { name: "logo.png", mimeType: "image/png", buffer: Buffer.from(dataUrl.split(",")[1], "base64") };
}

test("two accounts share a workspace: created, invited by e-mail and by link, joined by the second account", async ({ page, browser }) => {
  const owner = uniqueEmail("ws-owner");
  const teammate = uniqueEmail("ws-mate");
  const name = `Client ${Date.now().toString(36)}`;
  await signInByApi(page, owner);
  await createWorkspace(page, name);
  const workspaceId = await activeWorkspace(page);
  await openDrawer(page);
  await expect(drawer(page).getByRole("button", { name: `${name} · owner` })).toHaveAttribute("aria-current", "true");
  await page.keyboard.press("Escape");

  // The teammate has no account yet: the address gets an invite and its link.
  await openSettings(page);
  await expect(page.getByText(`${name} · workspace · settings`)).toBeVisible();
  await page.getByLabel("Invite email").fill(teammate);
  await page.getByLabel("Invite email").press("Enter");
  await toast(page, `${teammate} isn't registered yet — share this invite link`);
  const link = await page.getByLabel("Invite link").inputValue();
  expect(link).toMatch(/\/join\/[A-Za-z0-9_-]{43}$/);
  await expect(page.getByRole("list", { name: "Pending invites" })).toContainText(`${teammate} · member · by`);

  // The teammate opens the link signed out, signs in, comes back to the card and joins.
  const other = await browser.newContext();
  const mate = await other.newPage();
  await mate.goto(new URL(link).pathname);
  await expect(mate.getByText(`invited you as member`)).toBeVisible();
  await expect(mate.getByText("1 member", { exact: true })).toBeVisible();
  await mate.getByRole("button", { name: "Sign in to accept" }).click();
  await expect(mate).toHaveURL(/\/welcome$/);
  await mate.getByLabel("Work email").fill(teammate);
  await mate.getByRole("button", { name: "Continue with email" }).click();
  await typeCode(mate, await latestCode(mate.request, teammate));
  await mate.getByLabel("Your name").fill("Mate");
  await mate.getByRole("radio", { name: /Engineer/ }).click();
  await mate.getByRole("button", { name: "Continue" }).click();
  await mate.getByRole("button", { name: "Finish setup" }).click();
  await mate.getByRole("button", { name: "Enter Halcyr" }).click();
  await mate.getByRole("button", { name: `Join ${name}` }).click();
  await expect(mate.locator("[data-topbar]")).toBeVisible();
  await expect(mate).toHaveURL(/\/$/);
  expect(await activeWorkspace(mate)).toBe(workspaceId);
  await openDrawer(mate);
  await expect(drawer(mate).getByRole("button", { name: `${name} · member` })).toHaveAttribute("aria-current", "true");
  await mate.keyboard.press("Escape");

  // The spent link now says so.
  await mate.goto(new URL(link).pathname);
  await expect(mate.getByRole("heading", { name: "Invite already used" })).toBeVisible();

  // A registered address joins at once; a link without an address is for anyone holding it.
  await page.reload();
  const members = page.getByRole("list", { name: "Members" });
  await expect(members).toContainText(teammate);
  await page.getByLabel("Invite email").fill("priya.nair@example.com");
  await page.getByRole("button", { name: "Add / invite" }).click();
  await toast(page, "Added priya.nair@example.com to the workspace");
  await expect(members).toContainText("Priya Nair");
  await page.getByRole("button", { name: "Add / invite" }).click();
  await toast(page, "Invite link ready — copy it below");
  await expect(page.getByRole("list", { name: "Pending invites" })).toContainText("share link · member");
  await page.getByRole("list", { name: "Pending invites" }).getByRole("button", { name: "Revoke" }).first().click();
  await toast(page, "Invite revoked");

  // The member sees the members but no admin controls; the admin may remove them.
  await mate.goto("/workspace/settings");
  await expect(mate.getByText("Only a workspace admin can invite or remove members.")).toBeVisible();
  await expect(mate.getByRole("button", { name: "Add / invite" })).toHaveCount(0);
  await members.getByRole("button", { name: "Remove Priya Nair" }).click();
  await toast(page, "Member removed");
  await expect(members).not.toContainText("Priya Nair");
  // Only the teammate can be removed: never the owner, never oneself.
  await expect(members.getByRole("button", { name: /^Remove / })).toHaveCount(1);
  await other.close();
});

test("channels and the photo are managed in settings, which have no serious accessibility violation", async ({ page }) => {
  await signInByApi(page, uniqueEmail("ws-settings"));
  await createWorkspace(page, "Studio");
  await openSettings(page);

  const channels = page.getByRole("region", { name: /^Channels · / });
  await channels.getByLabel("New channel name").fill("  #Team   Alpha ");
  await channels.getByLabel("New channel name").press("Enter");
  await toast(page, "Channel #team-alpha created — visible in Projects");
  await expect(channels.getByLabel("Channel name team-alpha")).toHaveValue("team-alpha");
  await expect(channels.getByText("0 projects · draft")).toBeVisible();
  await channels.getByLabel("New channel name").fill("team alpha");
  await channels.getByLabel("New channel name").press("Enter");
  await expect(channels.getByRole("alert")).toHaveText("#team-alpha already exists");

  await channels.getByLabel("Channel name team-alpha").fill("#Ops Crew");
  await channels.getByLabel("Channel name team-alpha").press("Enter");
  await toast(page, "Renamed to #ops-crew");
  await channels.getByRole("button", { name: "Change color of #ops-crew" }).click();
  await channels.getByRole("group", { name: "Colors for #ops-crew" }).getByRole("button", { name: "#FF7A9C" }).click();
  await toast(page, "#ops-crew recolored");
  await expect(channels.getByRole("button", { name: "Change color of #ops-crew" })).toHaveCSS("background-color", "rgb(255, 122, 156)");
  const stored = await page.evaluate(() => Object.entries(localStorage).filter(([k]) => k.startsWith("halcyr_channel")));
  expect(stored.map(([k, v]) => [k.split(":")[0], JSON.parse(v)])).toEqual(
    expect.arrayContaining([
      ["halcyr_channels_draft_v1", ["ops-crew"]],
      ["halcyr_channel_colors_v1", expect.objectContaining({ "ops-crew": "#FF7A9C" })],
    ]),
  );
  await page.reload();
  await expect(channels.getByLabel("Channel name ops-crew")).toBeVisible();
  await channels.getByRole("button", { name: "Delete #ops-crew" }).click();
  await toast(page, "#ops-crew deleted");
  await expect(channels.getByLabel("Channel name ops-crew")).toHaveCount(0);

  // The photo: upload, move and zoom the crop, save; the rail shows it; remove it again.
  const crop = page.getByTestId("photo-crop");
  await page.getByLabel("Photo file").setInputFiles(await pngFile(page));
  const fresh = crop.getByRole("img", { name: "New workspace photo" });
  await expect(fresh).toBeVisible();
  await page.getByRole("slider", { name: "Zoom" }).fill("2");
  const box = (await crop.boundingBox())!;
  await page.mouse.move(box.x + 60, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 90, box.y + 70, { steps: 4 });
  await page.mouse.up();
  const placed = await fresh.evaluate((img) => [img.style.left, img.style.top, img.style.width, img.style.height]);
  // 300 × 200 at zoom 2: 360 × 240, centred at (-120, -60), moved by (30, 10).
  expect(placed).toEqual(["-90px", "-50px", "360px", "240px"]);
  await page.getByRole("button", { name: "Save photo" }).click();
  await toast(page, "Workspace photo updated");
  await expect(crop.getByRole("img", { name: "Workspace photo" })).toBeVisible();
  await openDrawer(page);
  await expect(drawer(page).getByRole("button", { name: "Studio · owner" }).locator("img")).toBeVisible();
  await page.keyboard.press("Escape");

  const result = await new AxeBuilder({ page }).include(".ws-settings").analyze();
  const serious = result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  expect(serious).toEqual([]);

  await page.getByRole("button", { name: "Remove", exact: true }).click();
  await toast(page, "Workspace photo removed");
  await expect(crop.getByRole("img")).toHaveCount(0);
});

test("deleting the active workspace asks for its exact name and leaves the others", async ({ page }) => {
  await signInByApi(page, uniqueEmail("ws-delete"));
  await createWorkspace(page, "Short Lived");
  const id = await activeWorkspace(page);
  await openSettings(page);
  await page.getByRole("button", { name: "Delete workspace" }).click();
  const confirm = page.getByPlaceholder('Type "Short Lived" to confirm');
  const go = page.getByRole("button", { name: "Delete permanently" });
  await confirm.fill("short lived");
  await expect(go).toBeDisabled();
  await confirm.fill("  Short Lived ");
  await expect(go).toBeEnabled();
  await confirm.press("Enter");
  await toast(page, "Workspace deleted");
  await expect(page).toHaveURL(/\/$/);
  await expect.poll(() => activeWorkspace(page)).not.toBe(id);
  await openDrawer(page);
  await expect(drawer(page).getByRole("button", { name: /^Short Lived/ })).toHaveCount(0);
  await expect(drawer(page).getByRole("button", { name: "Personal workspace · owner" })).toBeVisible();
});

test("seeded invites that no longer admit anyone say why", async ({ page }) => {
  await page.goto("/join/demo-expired-invite");
  await expect(page.getByRole("heading", { name: "Invite expired" })).toBeVisible();
  await expect(page.getByText("Ask a workspace admin for a fresh invite to Halcyr Demo.")).toBeVisible();
  await page.goto("/join/demo-used-invite");
  await expect(page.getByRole("heading", { name: "Invite already used" })).toBeVisible();
  // A forged token stays the token: it names no invite and reaches no other endpoint.
  await page.goto("/join/forged%3Faccept%23x");
  await expect(page.getByRole("heading", { name: "Invite not found" })).toBeVisible();
  await page.getByRole("button", { name: "Go to Halcyr" }).click();
  await expect(page).toHaveURL(/\/welcome$/);
});
