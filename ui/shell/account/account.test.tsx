import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { Profile } from "../../auth/authApi";
import { getPrefs, PREFS_KEY, reloadPrefs, updatePrefs } from "../prefs";
import { profilePanelStore } from "../stores";
import { toastStore } from "../toast";
import { nameFieldFrom, panelInitials, profileUpdateFor, roleFieldFrom, shownName } from "./panelRules";
import { ProfilePanel } from "./ProfilePanel";

const api = vi.hoisted(() => ({ fetchMe: vi.fn(), updateProfile: vi.fn(), signOut: vi.fn() }));
vi.mock("../../auth/authApi", () => api);

const PROFILE: Profile = { sub: "u1", email: "mira@kestrow.test", firstName: "Mira", lastName: "Okafor", emailVerified: true, role: "Engineer" };

describe("panel rules", () => {
  it.each([
    ["two words", "Mira Okafor", "x@y.z", "MO"],
    ["three words take the first two", "ada king lovelace", "x@y.z", "AK"],
    ["one word", "cher", "x@y.z", "C"],
    ["surrounding and inner spaces", "  ada \t  king ", "", "AK"],
    ["no name falls back to the e-mail", "", "zoe@y.z", "Z"],
    ["a blank name falls back to the e-mail", "   ", "  zoe@y.z", "Z"],
    ["nothing at all", "", "", "?"],
    ["a letter outside the basic plane stays whole", "𝒜lice Brown", "", "𝒜B"],
  ])("initials: %s", (_case, name, email, initials) => {
    expect(panelInitials(name, email)).toBe(initials);
  });

  it.each([
    ["one word sends an empty last name", "Cher", { firstName: "Cher", lastName: "" }],
    ["three words keep the rest as the last name", "Ada King Lovelace", { firstName: "Ada", lastName: "King Lovelace" }],
    ["leading spaces never empty the first name", "   Ada  Lovelace", { firstName: "Ada", lastName: "Lovelace" }],
    ["runs of whitespace join with single spaces", "Ada\t King \n Lovelace  ", { firstName: "Ada", lastName: "King Lovelace" }],
    ["an empty field sends nothing", "", null],
    ["a blank field sends nothing", " \t ", null],
  ])("save request: %s", (_case, field, request) => {
    expect(profileUpdateFor(field)).toEqual(request);
  });

  it.each([
    ["joined and trimmed", { firstName: "Mira", lastName: "" }, "Mira"],
    ["both parts", { firstName: "Mira", lastName: "Okafor" }, "Mira Okafor"],
    ["no profile", null, ""],
    ["fields that are not text", { firstName: 3, lastName: null } as unknown as Profile, ""],
  ])("name field: %s", (_case, profile, field) => {
    expect(nameFieldFrom(profile)).toBe(field);
  });

  it.each([
    ["the stored preference wins", "Designer", PROFILE, "Designer"],
    ["else the profile's", "", PROFILE, "Engineer"],
    ["else nothing", "", null, ""],
  ])("role field: %s", (_case, stored, profile, field) => {
    expect(roleFieldFrom(stored, profile)).toBe(field);
  });

  it("shows what is typed before the profile's name", () => {
    expect(shownName("  Ada ", PROFILE)).toBe("Ada");
    expect(shownName("", PROFILE)).toBe("Mira Okafor");
    expect(shownName("", null)).toBe("");
  });
});

function openPanel(tab: "profile" | "settings" | "keys" = "profile") {
  const client = new QueryClient();
  act(() => profilePanelStore.openProfile(tab));
  render(
    <QueryClientProvider client={client}>
      <ProfilePanel />
    </QueryClientProvider>,
  );
  return client;
}

describe("the account sheet", () => {
  beforeEach(() => {
    api.fetchMe.mockResolvedValue(PROFILE);
    api.updateProfile.mockImplementation(async (firstName: string, lastName: string) => ({ ...PROFILE, firstName, lastName }));
  });
  afterEach(() => {
    cleanup();
    act(() => profilePanelStore.close());
    vi.clearAllMocks();
    localStorage.clear();
    reloadPrefs();
    toastStore.set(null);
    document.documentElement.className = "";
  });

  it("fills the fields from the profile and the header from the name", async () => {
    openPanel();
    const name = screen.getByRole("textbox", { name: "Full name" });
    await waitFor(() => expect(name).toHaveValue("Mira Okafor"));
    expect(screen.getByRole("textbox", { name: "Role" })).toHaveValue("Engineer");
    const sheet = screen.getByRole("dialog", { name: "Account" });
    expect(sheet).toHaveTextContent("mira@kestrow.test");
    expect(sheet).toHaveTextContent("verified");
    expect(screen.getByRole("button", { name: "Profile" })).toHaveAttribute("aria-current", "page");
    fireEvent.change(name, { target: { value: "Ada King Lovelace" } });
    expect(sheet.querySelector(".account-nav .avatar")).toHaveTextContent("AK");
  });

  it("after a failed load shows “Your account” with the e-mail fallback and the stored role", async () => {
    api.fetchMe.mockRejectedValue(new Error("401"));
    updatePrefs({ role: "Designer" });
    openPanel();
    await waitFor(() => expect(api.fetchMe).toHaveBeenCalled());
    expect(screen.getByRole("dialog", { name: "Account" })).toHaveTextContent("Your account");
    expect(document.querySelector(".account-nav .avatar")).toHaveTextContent("?");
    expect(screen.getByRole("textbox", { name: "Full name" })).toHaveValue("");
    expect(screen.getByRole("textbox", { name: "Role" })).toHaveValue("Designer");
  });

  it.each([
    ["a three-word name", "Ada King Lovelace", ["Ada", "King Lovelace"]],
    ["a one-word name", "Cher", ["Cher", ""]],
    ["a name typed after spaces", "   Ada Lovelace", ["Ada", "Lovelace"]],
    ["an empty name", "  ", null],
  ])("saving %s sends what it should, keeps the role on the device and says so", async (_case, typed, sent) => {
    const client = openPanel();
    const name = screen.getByRole("textbox", { name: "Full name" });
    await waitFor(() => expect(name).toHaveValue("Mira Okafor"));
    fireEvent.change(name, { target: { value: typed } });
    fireEvent.change(screen.getByRole("textbox", { name: "Role" }), { target: { value: "Staff engineer" } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(toastStore.get()).toBe("Profile saved"));
    if (sent) {
      expect(api.updateProfile).toHaveBeenCalledWith(...sent);
      expect(client.getQueryData(["auth", "me"])).toMatchObject({ firstName: sent[0], lastName: sent[1] });
    } else {
      expect(api.updateProfile).not.toHaveBeenCalled();
    }
    expect(getPrefs().role).toBe("Staff engineer");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!).role).toBe("Staff engineer");
    // The toast can show a render before the button reads "Save changes" again.
    await waitFor(() => expect(screen.getByRole("button", { name: "Save changes" })).toBeEnabled());
  });

  it("a failed save says so, keeps what was typed and enables the button again", async () => {
    let fail!: (e: Error) => void;
    api.updateProfile.mockReturnValue(new Promise((_resolve, reject) => (fail = reject)));
    openPanel();
    const name = screen.getByRole("textbox", { name: "Full name" });
    await waitFor(() => expect(name).toHaveValue("Mira Okafor"));
    fireEvent.change(name, { target: { value: "Ada Lovelace" } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    const saving = await screen.findByRole("button", { name: "Saving…" });
    expect(saving).toBeDisabled();
    await act(async () => fail(new Error("500")));
    expect(toastStore.get()).toBe("Could not save — try again");
    expect(name).toHaveValue("Ada Lovelace");
    expect(screen.getByRole("button", { name: "Save changes" })).toBeEnabled();
    expect(getPrefs().role).toBe("");
  });

  it("Cancel puts back the loaded name and the stored role", async () => {
    updatePrefs({ role: "Designer" });
    openPanel();
    const name = screen.getByRole("textbox", { name: "Full name" });
    await waitFor(() => expect(name).toHaveValue("Mira Okafor"));
    fireEvent.change(name, { target: { value: "Someone Else" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Role" }), { target: { value: "Other" } });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(name).toHaveValue("Mira Okafor");
    expect(screen.getByRole("textbox", { name: "Role" })).toHaveValue("Designer");
  });

  it("settings save at once, mark the choice, and reduce motion marks the root", async () => {
    openPanel("settings");
    const theme = screen.getByRole("radiogroup", { name: "Theme" });
    expect(screen.getByRole("radio", { name: "Dark" })).toBeChecked();
    fireEvent.click(screen.getByRole("radio", { name: "Dim" }));
    expect(getPrefs().theme).toBe("dim");
    expect(screen.getByRole("radio", { name: "Dim" })).toBeChecked();
    expect(theme).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: "EN" }));
    expect(getPrefs().dictationLang).toBe("en-US");
    fireEvent.click(screen.getByRole("radio", { name: "GPT-4o" }));
    expect(getPrefs().defaultModel).toBe("GPT-4o");

    const motion = screen.getByRole("switch", { name: "Reduce motion" });
    expect(motion).toHaveAttribute("aria-checked", "false");
    fireEvent.click(motion);
    expect(motion).toHaveAttribute("aria-checked", "true");
    expect(document.documentElement).toHaveClass("reduce-motion");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toMatchObject({ reduceMotion: true, theme: "dim", dictationLang: "en-US" });

    fireEvent.click(screen.getByRole("switch", { name: "Email digests" }));
    expect(getPrefs().emailDigests).toBe(false);
    expect(screen.getByRole("switch", { name: "Email digests" })).toHaveAccessibleDescription("daily summary");
  });

  it("a change made elsewhere shows at once", () => {
    openPanel("settings");
    act(() => updatePrefs({ bypassPermissions: true }));
    expect(screen.getByRole("switch", { name: "Bypass permissions" })).toHaveAttribute("aria-checked", "true");
  });

  it("switches pages, closes on Escape, on a press outside and by Close, and logs out", async () => {
    openPanel("keys");
    expect(screen.getByRole("button", { name: "Create new key — coming soon" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeInTheDocument();

    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => profilePanelStore.openProfile());
    fireEvent.mouseDown(document.querySelector(".account-overlay")!);
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => profilePanelStore.openProfile());
    fireEvent.mouseDown(screen.getByRole("textbox", { name: "Full name" }));
    expect(screen.getByRole("dialog", { name: "Account" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    act(() => profilePanelStore.openProfile());
    fireEvent.click(screen.getByRole("button", { name: "Log out" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(api.signOut).toHaveBeenCalled();
    await waitFor(() => expect(api.fetchMe).toHaveBeenCalledTimes(4));
  });

  it("the avatar's Change button says uploads are coming", async () => {
    openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Change" }));
    expect(toastStore.get()).toBe("Avatar upload is coming soon");
    await waitFor(() => expect(api.fetchMe).toHaveBeenCalled());
  });
});
