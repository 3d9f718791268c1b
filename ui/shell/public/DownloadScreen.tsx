import { Link } from "react-router";
import { copyText } from "../../content/diagrams/viewer/actions";
import { CURRENT_RELEASE, PAST_RELEASES, type PastRelease, type Release } from "./release";
import { PublicTopRow } from "./PublicTopRow";
import { usePageNotice } from "./usePageNotice";
import "./public.css";

export const QUARANTINE_COMMAND = "xattr -dr com.apple.quarantine /Applications/Halcyr.app";

const REQUIREMENTS: Array<[string, string]> = [
  ["Apple Silicon Mac", "M1–M4. Intel builds are not available yet."],
  ["macOS 13 Ventura or later", "Ships as a thin native shell — no local model runtime, so no extra RAM is needed for it."],
  ["Network access", "Connects to the Halcyr dev backend — nothing runs offline."],
  ["Not yet notarized", "macOS blocks the first launch — a 30-second, one-time fix. See “First launch on macOS” below."],
];

function HistoryEntry({ release, current }: { release: PastRelease; current?: boolean }) {
  return (
    <li className={current ? "dl-history__item dl-history__item--current" : "dl-history__item"}>
      <div className="dl-history__head">
        <strong>{release.version}</strong>
        {current && (
          <>
            <span className="dl-pill dl-pill--accent">CURRENT</span>
            <span className="dl-pill">Dev build</span>
          </>
        )}
        <span className="dl-history__date">{release.released}</span>
      </div>
      {release.notes && <p>{release.notes}</p>}
    </li>
  );
}

/** The download page for the given release: what to download, how to install it, what changed. */
export function DownloadPage({ release, history }: { release: Release; history: PastRelease[] }) {
  const [notice, post] = usePageNotice();
  const copy = async (text: string, done: string, failed: string) => post((await copyText(text)) ? done : failed);

  return (
    <div className="public-page">
      <PublicTopRow>
        <Link to="/">Open web app</Link>
      </PublicTopRow>
      <main className="dl">
        <section className="dl-hero" aria-labelledby="dl-title">
          <span className="dl-badge">Version {release.version} · macOS</span>
          <h1 id="dl-title">
            Run <em>Halcyr</em> natively on your Mac.
          </h1>
          <p className="dl-lede">The orchestration console as a native app — same workspace, same backend, without a browser tab.</p>
        </section>

        <section className="dl-card" aria-labelledby="dl-card-title">
          <h2 id="dl-card-title">Halcyr for macOS</h2>
          <p className="dl-muted">Apple Silicon · not yet notarized</p>
          <a className="btn btn--primary dl-download" href={release.url} download={release.filename} onClick={() => post(`Starting download · ${release.filename}`)}>
            Download for Apple Silicon
          </a>
          <dl className="dl-facts">
            <div>
              <dt>Apple Silicon</dt>
              <dd>M1–M4 (arm64)</dd>
            </div>
            <div>
              <dt>Size</dt>
              <dd>{release.sizeLabel}</dd>
            </div>
            <div>
              <dt>Released</dt>
              <dd>{release.released}</dd>
            </div>
            <div>
              <dt className="dl-sr">History</dt>
              <dd>
                <a href="#version-history">Changelog</a>
              </dd>
            </div>
          </dl>
          <div className="dl-copy-row">
            <span className="dl-copy-row__label">sha256</span>
            {release.sha256 ? (
              <>
                <code className="dl-digest">{release.sha256}</code>
                <button type="button" className="btn dl-copy" aria-label="Copy sha256" onClick={() => void copy(release.sha256!, "sha256 copied", "Copy failed — select and copy the hash")}>
                  Copy
                </button>
              </>
            ) : (
              <span className="dl-muted">Not published for this build</span>
            )}
          </div>
        </section>

        <section aria-labelledby="dl-req">
          <h2 id="dl-req">Requirements</h2>
          <dl className="dl-req">
            {REQUIREMENTS.map(([title, body]) => (
              <div key={title}>
                <dt>{title}</dt>
                <dd>{body}</dd>
              </div>
            ))}
          </dl>
        </section>

        <section aria-labelledby="dl-steps">
          <h2 id="dl-steps">Install in three steps</h2>
          <p className="dl-muted">Standard macOS install — no admin scripts, no dependencies to pre-install.</p>
          <ol className="dl-steps">
            <li>
              <h3>Open the .dmg</h3>
              <p>
                Double-click <code>{release.filename}</code> in your Downloads to mount it.
              </p>
            </li>
            <li>
              <h3>Drag to Applications</h3>
              <p>Drop the Halcyr icon onto the Applications folder shortcut.</p>
            </li>
            <li>
              <h3>Approve the first launch</h3>
              <p>This build is not notarized, so macOS blocks its first launch. Follow “First launch on macOS” below — one time only.</p>
            </li>
          </ol>
        </section>

        <section aria-labelledby="dl-first">
          <h2 id="dl-first">First launch on macOS</h2>
          <p>
            macOS checks every app downloaded from the internet for Apple’s notarization. This build is not notarized yet, so the first time you open Halcyr
            macOS refuses and says it cannot verify the app. Nothing is wrong with the download; either fix below approves it once, and later launches open
            normally.
          </p>
          <div className="dl-fixes">
            <article className="dl-fix">
              <h3>
                <span className="dl-fix__mark">A</span> Via System Settings — no terminal
              </h3>
              <p>
                Open Halcyr once and choose “Done” on the warning. Then open System Settings → Privacy &amp; Security, scroll to the message about Halcyr and
                choose “Open Anyway”. On macOS 13 and 14 you can instead right-click Halcyr in Applications and choose “Open” twice.
              </p>
            </article>
            <article className="dl-fix">
              <h3>
                <span className="dl-fix__mark">B</span> Via Terminal — one command
              </h3>
              <p>Remove the download quarantine attribute from the installed app:</p>
              <div className="dl-copy-row">
                <code className="dl-command">{QUARANTINE_COMMAND}</code>
                <button type="button" className="btn dl-copy" aria-label="Copy command" onClick={() => void copy(QUARANTINE_COMMAND, "Command copied", "Copy failed — select and copy the command")}>
                  Copy
                </button>
              </div>
              <p className="dl-muted">If it says there is no such file, Halcyr is not in Applications yet — drag it there first.</p>
            </article>
          </div>
        </section>

        <section id="version-history" aria-labelledby="dl-history" tabIndex={-1}>
          <h2 id="dl-history">Version history</h2>
          <p className="dl-muted">Version {release.version} is a dev build — expect rough edges.</p>
          <ol className="dl-history">
            <HistoryEntry release={release} current />
            {history.map((past) => (
              <HistoryEntry key={past.version} release={past} />
            ))}
          </ol>
        </section>
      </main>
      <footer className="public-footer">
        <span>No auto-updater yet — check back on this page for new builds.</span>
        <Link to="/welcome">Back to sign in</Link>
      </footer>
      <div className="public-notice-area" role="status" aria-live="polite">
        {notice && (
          <div className="public-notice" key={notice}>
            {notice}
          </div>
        )}
      </div>
    </div>
  );
}

/** The download page of the current desktop release. */
export function DownloadScreen() {
  return <DownloadPage release={CURRENT_RELEASE} history={PAST_RELEASES} />;
}
