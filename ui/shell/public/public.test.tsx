import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { DownloadPage, QUARANTINE_COMMAND } from "./DownloadScreen";
import { LegalPage } from "./LegalPage";
import { LEGAL_DOCUMENTS } from "./legalDocuments";
import { PAST_RELEASES, releaseFromSettings, validDigest, type Release } from "./release";
import { PAGE_NOTICE_MS } from "./usePageNotice";

const DIGEST = "ab".repeat(32);
const RELEASE: Release = { ...releaseFromSettings({ VITE_KESTROW_RELEASE_SHA256: DIGEST }) };

afterEach(cleanup);

describe("the release record", () => {
  it.each([
    ["64 hex digits", DIGEST, DIGEST],
    ["upper case and spaces are normalised", `  ${DIGEST.toUpperCase()} `, DIGEST],
    ["63 digits", DIGEST.slice(1), null],
    ["a non-hex letter", `${DIGEST.slice(1)}g`, null],
    ["missing", undefined, null],
  ])("digest: %s", (_case, value, digest) => {
    expect(validDigest(value)).toBe(digest);
  });

  it("names the disk image after the version and defaults the store address to this origin", () => {
    const release = releaseFromSettings({});
    expect(release).toMatchObject({ version: "0.2.17", filename: "Halcyr_0.2.17_aarch64.dmg", url: "/releases/Halcyr_0.2.17_aarch64.dmg", sha256: null });
    expect(releaseFromSettings({ VITE_KESTROW_RELEASE_URL: "https://store.example/h.dmg" }).url).toBe("https://store.example/h.dmg");
  });
});

describe("LegalPage", () => {
  it.each(["terms", "privacy"] as const)("%s: date line, title, intro, every section in order, then the note", (kind) => {
    render(
      <MemoryRouter>
        <LegalPage kind={kind} />
      </MemoryRouter>,
    );
    const doc = LEGAL_DOCUMENTS[kind];
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(doc.title);
    expect(screen.getByText("Last updated June 24, 2026")).toBeInTheDocument();
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(doc.sections.map((s) => s.title));
    expect(screen.getByRole("main").lastElementChild).toHaveTextContent(/^This is an operational policy document for the Halcyr dev rollout\./);
    expect(screen.getByRole("link", { name: "Back to welcome" })).toHaveAttribute("href", "/welcome");
    expect(screen.getByRole("link", { name: "Back" })).toHaveAttribute("href", "/welcome");
  });
});

describe("DownloadPage", () => {
  const writeText = vi.fn<(text: string) => Promise<void>>();
  beforeEach(() => {
    vi.useFakeTimers();
    writeText.mockReset().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  });
  afterEach(() => {
    vi.useRealTimers();
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
  });

  const renderPage = (release: Release = RELEASE) =>
    render(
      <MemoryRouter>
        <DownloadPage release={release} history={PAST_RELEASES} />
      </MemoryRouter>,
    );
  const notice = () => screen.getByRole("status");
  const press = async (name: string) => {
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name }));
    });
  };

  it("offers the disk image under its name and announces the download", () => {
    renderPage();
    const link = screen.getByRole("link", { name: "Download for Apple Silicon" });
    expect(link).toHaveAttribute("href", RELEASE.url);
    expect(link).toHaveAttribute("download", "Halcyr_0.2.17_aarch64.dmg");
    link.addEventListener("click", (e) => e.preventDefault());
    fireEvent.click(link);
    expect(notice()).toHaveTextContent("Starting download · Halcyr_0.2.17_aarch64.dmg");
  });

  it.each([
    ["the digest", "Copy sha256", DIGEST, "sha256 copied", "Copy failed — select and copy the hash"],
    ["the command", "Copy command", QUARANTINE_COMMAND, "Command copied", "Copy failed — select and copy the command"],
  ])("copying %s says whether it worked", async (_case, button, text, done, failed) => {
    renderPage();
    await press(button);
    expect(writeText).toHaveBeenCalledWith(text);
    expect(notice()).toHaveTextContent(done);

    writeText.mockRejectedValue(new Error("denied"));
    await press(button);
    expect(notice()).toHaveTextContent(failed);

    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    act(() => vi.advanceTimersByTime(PAGE_NOTICE_MS));
    await press(button);
    expect(notice()).toHaveTextContent(failed);
  });

  it("a second copy keeps the notice up for the full time after it", async () => {
    renderPage();
    await press("Copy sha256");
    act(() => vi.advanceTimersByTime(1500));
    await press("Copy command");
    act(() => vi.advanceTimersByTime(PAGE_NOTICE_MS - 1));
    expect(notice()).toHaveTextContent("Command copied");
    act(() => vi.advanceTimersByTime(1));
    expect(notice()).toBeEmptyDOMElement();
  });

  it("without a published digest offers nothing to copy", () => {
    renderPage({ ...RELEASE, sha256: null });
    expect(screen.queryByRole("button", { name: "Copy sha256" })).toBeNull();
    expect(screen.getByText("Not published for this build")).toBeInTheDocument();
  });

  it("lists the current release first, marked, then the earlier ones newest first", () => {
    renderPage();
    const history = within(document.getElementById("version-history")!).getAllByRole("listitem");
    expect(history).toHaveLength(1 + PAST_RELEASES.length);
    expect(history[0]).toHaveTextContent(/^0\.2\.17CURRENTDev buildAug 12, 2026Terminal sessions keep changed files visible/);
    expect(history.slice(1).map((li) => li.querySelector("strong")!.textContent)).toEqual(PAST_RELEASES.map((r) => r.version));
    expect(history[1].querySelector("p")).toBeNull();
    expect(screen.getByRole("link", { name: "Changelog" })).toHaveAttribute("href", "#version-history");
    expect(screen.getByRole("link", { name: "Back to sign in" })).toHaveAttribute("href", "/welcome");
    expect(screen.getByRole("link", { name: "Open web app" })).toHaveAttribute("href", "/");
  });
});
