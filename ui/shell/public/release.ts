// The desktop release offered by the download page: build data, fixed when the interface is built.

export interface Release {
  version: string;
  filename: string;
  /** Where the disk image is downloaded from, on the release store. */
  url: string;
  sizeLabel: string;
  /** The disk image's SHA-256 digest; null when the build carries no valid one. */
  sha256: string | null;
  released: string;
  notes: string;
}

export interface PastRelease {
  version: string;
  released: string;
  notes: string | null;
}

const env = import.meta.env as Record<string, string | undefined>;

export const releaseFilename = (version: string) => `Halcyr_${version}_aarch64.dmg`;

/** A digest is shown only when it is exactly 64 hexadecimal digits; anything else is not offered. */
export function validDigest(value: string | undefined): string | null {
  const digest = (value ?? "").trim().toLowerCase();
  return /^[0-9a-f]{64}$/.test(digest) ? digest : null;
}

/** The release record from the build settings; the store address defaults to this origin's release folder. */
export function releaseFromSettings(settings: Record<string, string | undefined>): Release {
  const version = "0.2.17";
  const filename = releaseFilename(version);
  return {
    version,
    filename,
    url: settings.VITE_KESTROW_RELEASE_URL?.trim() || `/releases/${filename}`,
    sizeLabel: settings.VITE_KESTROW_RELEASE_SIZE?.trim() || "7.4 MB",
    sha256: validDigest(settings.VITE_KESTROW_RELEASE_SHA256),
    released: "Aug 12, 2026",
    notes:
      "Terminal sessions keep changed files visible after checkpoint, SQL previews render as text, Codex context gauges explain compaction resets, and the noisy restore status strip is gone.",
  };
}

export const CURRENT_RELEASE: Release = releaseFromSettings(env);

/** Earlier releases, newest first. */
export const PAST_RELEASES: PastRelease[] = [
  { version: "0.2.16", released: "Aug 10, 2026", notes: null },
  { version: "0.2.15", released: "Aug 10, 2026", notes: null },
  { version: "0.2.14", released: "Aug 9, 2026", notes: null },
  { version: "0.2.13", released: "Aug 9, 2026", notes: "Canon diagram chrome: B1 header pills, true lightbox fit, the round «↓» with its counter, the three-dot builder." },
  { version: "0.2.12", released: "Aug 7, 2026", notes: "Interactive canon diagrams in the feed (ERD, sequence, ASCII flow), the Contents tree, the spotlight find." },
  { version: "0.2.11", released: "Aug 7, 2026", notes: "First real Apple Silicon DMG after the download page stopped advertising placeholder release metadata." },
  { version: "0.2.10", released: "Aug 7, 2026", notes: "First honest macOS download page backed by the real Apple Silicon DMG, checksum, and Gatekeeper guidance." },
  { version: "0.2.9", released: "Aug 2, 2026", notes: "Calmer repo picking: rows stay live while a save is in flight, and namespace groups start collapsed." },
  { version: "0.2.8", released: "Aug 2, 2026", notes: "Repo tree polish: collapsed namespace groups no longer leak their rows over the card edge." },
  { version: "0.2.7", released: "Aug 2, 2026", notes: "New GitLab dialog: a namespace tree of every repo your token can see — check to track, the first picked repo opens sessions." },
  { version: "0.2.6", released: "Aug 2, 2026", notes: "Repositories picked from what your GitLab token can see, with instant save — manual add/save buttons removed." },
  { version: "0.2.5", released: "Aug 2, 2026", notes: "Repository setup moved into the GitLab integration dialog — one place to configure token, host and the repo set." },
  { version: "0.2.4", released: "Aug 2, 2026", notes: "Project Repositories editor; sessions materialize on the project's repository with authenticated group-wide git access." },
  {
    version: "0.2.3",
    released: "Aug 2, 2026",
    notes: "Mobile shell v2, Terminal Pro chat-format feed, redesigned chat bubbles, instant workspace switch, paginated run index, focus-trapped modals, and self-healing after redeploys.",
  },
];
