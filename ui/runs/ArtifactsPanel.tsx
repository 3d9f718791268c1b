import { useEffect, useState } from "react";
import { formatBytes } from "../chat/fileTypes";
import { isInsideHost } from "../core/bridge";
import { AnsiText } from "./AnsiText";
import { ArtifactViewer } from "./ArtifactViewer";
import { artifactBlob, artifactViewerUrl, downloadArtifact, openArtifact } from "./artifactFiles";
import { KIND_GLYPH, orderArtifacts, prettyJson } from "./consoleModel";
import { useRunArtifacts, fetchArtifactFile } from "./queries";
import type { Artifact } from "./records";
import { Spinner } from "./ToolViews";
import { useNarrow } from "./useNarrow";
import { failureText } from "../core/failureText";

type Loaded = { state: "loading" } | { state: "failed"; message: string } | { state: "url"; url: string } | { state: "text"; text: string };

/** One artifact: html in a frame that runs no script, svg as an image, anything else as text. */
export function ArtifactPreview({ runId, artifact }: { runId: string; artifact: Artifact }) {
  const fetched = !!artifact.file && (artifact.kind === "html" || artifact.kind === "svg" || artifact.text === undefined);
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });

  useEffect(() => {
    if (!fetched) return;
    const abort = new AbortController();
    let url: string | null = null;
    (async () => {
      try {
        if (artifact.kind === "html" || artifact.kind === "svg") {
          url = URL.createObjectURL(await artifactBlob(runId, artifact, abort.signal));
          if (!abort.signal.aborted) setLoaded({ state: "url", url });
        } else {
          const text = await (await fetchArtifactFile(runId, artifact.file!, abort.signal)).text();
          if (!abort.signal.aborted) setLoaded({ state: "text", text });
        }
      } catch (error) {
        if (!abort.signal.aborted) setLoaded({ state: "failed", message: failureText(error, "open failed") });
      }
    })();
    return () => {
      abort.abort();
      if (url) URL.revokeObjectURL(url);
    };
    // The preview is keyed by artifact: a refreshed list with the same file does not fetch again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [runId, artifact.file, artifact.kind, fetched]);

  if (fetched && loaded.state === "loading") {
    return (
      <p className="artifact-preview__note" role="status">
        <Spinner /> Opening…
      </p>
    );
  }
  if (fetched && loaded.state === "failed") return <p className="artifact-preview__note" role="alert">Could not open — {loaded.message}</p>;
  if (loaded.state === "url") {
    return artifact.kind === "html" ? (
      <iframe className="artifact-preview__frame" sandbox="" title={artifact.label} src={loaded.url} />
    ) : (
      <img className="artifact-preview__image" alt={artifact.label} src={loaded.url} />
    );
  }
  const raw = loaded.state === "text" ? loaded.text : (artifact.text ?? "");
  const text = artifact.kind === "json" ? prettyJson(raw) : raw;
  return (
    <pre className="artifact-preview__text">
      <AnsiText text={text} />
    </pre>
  );
}

/** The documents the run produced: a list and a preview with open and download. */
export function ArtifactsPanel({ runId }: { runId: string }) {
  const artifacts = useRunArtifacts(runId);
  const narrow = useNarrow();
  const [chosen, setChosen] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [viewer, setViewer] = useState<{ url: string; label: string } | null>(null);
  const list = orderArtifacts(artifacts.data?.artifacts ?? []);

  if (artifacts.isPending) return <p className="artifacts__note" role="status">Loading artifacts…</p>;
  if (list.length === 0) {
    return (
      <div className="artifacts__empty">
        <h2>no artifacts yet</h2>
        <p>
          Files the run writes — the assembled design, the rendered HTML, diagrams, gate scorecards — and each completed stage’s output collect
          here as the run produces them.
        </p>
      </div>
    );
  }
  const selected = list.find((a) => a.id === chosen) ?? (narrow ? undefined : list[0]);
  const choose = (id: string | null) => {
    setChosen(id);
    setFailure(null);
  };
  const run = (what: () => Promise<void>, message: string) => {
    setFailure(null);
    what().catch(() => setFailure(message));
  };
  // The desktop window opens no other window: there the viewer page is shown in place.
  const openSelected = async (artifact: Artifact) => {
    if (!isInsideHost()) return openArtifact(runId, artifact);
    setViewer({ url: await artifactViewerUrl(runId, artifact), label: artifact.label });
  };

  const listView = (
    <ul className="artifacts__list" aria-label="Artifacts">
      {list.map((a) => (
        <li key={a.id}>
          <button type="button" className="artifacts__entry" aria-current={a === selected ? "true" : undefined} title={a.file || a.label} onClick={() => choose(a.id)}>
            <span className="artifacts__glyph" aria-hidden="true">
              {KIND_GLYPH[a.kind] ?? "≡"}
            </span>
            <span className="artifacts__label">{a.label}</span>
            <span className="artifacts__meta">
              {a.kind} · {formatBytes(a.sizeBytes)}
              {a.producedByStage ? ` · ${a.producedByStage}` : ""}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );

  const preview = selected ? (
    <section className="artifacts__preview" aria-label={selected.label}>
      <header className="artifacts__head">
        {narrow && (
          <button type="button" aria-label="Back to the list" onClick={() => choose(null)}>
            ◂
          </button>
        )}
        <span className="artifacts__title">{selected.label}</span>
        {!narrow && selected.file && (
          <button type="button" onClick={() => run(() => openSelected(selected), "Could not open the artifact — try again.")}>
            Open ↗
          </button>
        )}
        {!narrow && (selected.file || selected.text !== undefined) && (
          <button type="button" onClick={() => run(() => downloadArtifact(runId, selected), "Could not download the artifact — try again.")}>
            Download
          </button>
        )}
      </header>
      {failure && (
        <p className="artifacts__failure" role="alert">
          {failure}
        </p>
      )}
      <ArtifactPreview key={selected.id} runId={runId} artifact={selected} />
    </section>
  ) : (
    <p className="artifacts__note">Select an artifact to preview.</p>
  );

  if (narrow) return <div className="artifacts artifacts--narrow">{selected ? preview : listView}</div>;
  return (
    <div className="artifacts">
      {listView}
      {preview}
      {viewer && <ArtifactViewer key={viewer.url} url={viewer.url} label={viewer.label} onClose={() => setViewer(null)} />}
    </div>
  );
}
