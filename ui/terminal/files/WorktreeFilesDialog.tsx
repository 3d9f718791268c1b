// The worktree file viewer: the session's changed files or a folder's listing, and one file shown
// (rendered Markdown, highlighted text, a picture) or downloaded.
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { formatBytes, highlightLanguage } from "../../chat/fileTypes";
import { highlightText } from "../../chat/highlight";
import { LazyMarkdownRich } from "../../content";
import { useModal } from "../../shell/trapFocus";
import { listWorktree, readWorktreeFile, SHOW_MAX_BYTES } from "../wire/endpoints";
import type { WorktreeEntry } from "../wire/records";
import { failureText } from "../../core/failureText";
import { downloadWorktreeFile } from "./download";
import { crumbs, isDeleted, isMarkdownFile, rootOrder, rowGlyph, rowLabel, type Scope } from "./fileRules";
import "./files.css";

interface Props {
  slug: string;
  /** A file to show, or a folder to list; none lists the changed files. */
  path?: string;
  mode?: "list" | "file";
  onClose: () => void;
}


export function WorktreeFilesDialog({ slug, path: startPath, mode: startMode = "list", onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const [mode, setMode] = useState<"list" | "file">(startMode);
  const [path, setPath] = useState(startPath ?? "");
  const [scope, setScope] = useState<Scope>(startMode === "list" && !startPath ? "changed" : "all");
  const openFolder = (folder: string) => {
    setMode("list");
    setScope("all");
    setPath(folder);
  };
  const openEntry = (entry: WorktreeEntry) => {
    if (isDeleted(entry)) return;
    if (entry.is_dir) openFolder(entry.path);
    else {
      setMode("file");
      setPath(entry.path);
    }
  };
  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel wt-files" role="dialog" aria-modal="true" aria-label="worktree files">
        <div className="wt-files__head">
          <nav className="wt-files__crumbs" aria-label="Path">
            {crumbs(path, mode === "file").map((c, k) => (
              <span key={`${c.label}-${k}`}>
                {k > 0 && <span aria-hidden="true"> / </span>}
                {c.path === null ? (
                  <span aria-current="page">{c.label}</span>
                ) : (
                  <button type="button" className="wt-files__link" onClick={() => openFolder(c.path!)}>
                    {c.label}
                  </button>
                )}
              </span>
            ))}
          </nav>
          <button type="button" className="icon-button" title="close (esc)" aria-label="close (esc)" onClick={onClose}>
            ×
          </button>
        </div>
        {mode === "list" ? (
          <Listing
            slug={slug}
            path={path}
            scope={scope}
            onScope={(next) => {
              setScope(next);
              if (next === "changed") setPath("");
            }}
            onOpen={openEntry}
          />
        ) : (
          <FileView slug={slug} path={path} />
        )}
      </div>
    </div>
  );
}

function Listing({ slug, path, scope, onScope, onOpen }: { slug: string; path: string; scope: Scope; onScope: (s: Scope) => void; onOpen: (e: WorktreeEntry) => void }) {
  const changed = scope === "changed";
  const listing = useInfiniteQuery({
    queryKey: ["work-sessions", slug, "files", scope, changed ? "" : path],
    queryFn: ({ pageParam, signal }) => listWorktree(slug, { changed, path: changed ? undefined : path, after: pageParam ?? undefined, signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.next,
    retry: false,
  });
  const entries = useMemo(() => rootOrder(listing.data?.pages.flatMap((p) => p.entries) ?? [], changed || path === ""), [listing.data, changed, path]);
  return (
    <div className="wt-files__body">
      <div className="wt-files__scope" role="group" aria-label="Scope">
        <button type="button" aria-pressed={changed} onClick={() => onScope("changed")}>
          changed
        </button>
        <button type="button" aria-pressed={!changed} onClick={() => onScope("all")}>
          all files
        </button>
      </div>
      {listing.error && (
        <p className="wt-files__error" role="alert">
          {failureText(listing.error, "could not read the worktree")}
        </p>
      )}
      {listing.isPending ? (
        <p className="wt-files__quiet">reading…</p>
      ) : entries.length === 0 && !listing.error ? (
        <p className="wt-files__quiet">{changed ? "nothing changed in this session yet" : "nothing here"}</p>
      ) : (
        <ul className="wt-files__rows">
          {entries.map((e) => (
            <li key={e.path}>
              <button type="button" className="wt-files__row" disabled={isDeleted(e)} onClick={() => onOpen(e)}>
                <span className="wt-files__glyph" aria-hidden="true">
                  {rowGlyph(e, scope)}
                </span>
                <span className="wt-files__name">{rowLabel(e, scope)}</span>
                {e.change && <span className="wt-files__change">{e.change}</span>}
                {!e.is_dir && !isDeleted(e) && <span className="wt-files__size">{formatBytes(e.size_bytes)}</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
      {listing.hasNextPage && (
        <button type="button" className="wt-files__link wt-files__more" disabled={listing.isFetchingNextPage} onClick={() => void listing.fetchNextPage()}>
          more ›
        </button>
      )}
    </div>
  );
}

function FileView({ slug, path }: { slug: string; path: string }) {
  const file = useQuery({ queryKey: ["work-sessions", slug, "file", path], queryFn: ({ signal }) => readWorktreeFile(slug, path, undefined, { signal }), retry: false });
  const [raw, setRaw] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [downloadError, setDownloadError] = useState<string | null>(null);
  const download = async () => {
    setDownloading(true);
    setDownloadError(null);
    try {
      await downloadWorktreeFile(slug, path);
    } catch (e) {
      setDownloadError(failureText(e, "could not download the file"));
    } finally {
      setDownloading(false);
    }
  };
  const data = file.data;
  const markdown = data?.text !== undefined && isMarkdownFile(path, data.mime);
  return (
    <div className="wt-files__body">
      {(file.error || downloadError) && (
        <p className="wt-files__error" role="alert">
          {downloadError ?? failureText(file.error, "could not read the worktree")}
        </p>
      )}
      {data && (
        <div className="wt-files__meta">
          <span>{data.mime}</span>
          <span>{formatBytes(data.size)}</span>
          {data.truncated && <span>truncated at {formatBytes(SHOW_MAX_BYTES)}</span>}
          {markdown && (
            <span role="group" aria-label="Markdown view">
              <button type="button" aria-pressed={raw} onClick={() => setRaw(true)}>
                raw
              </button>
              <button type="button" aria-pressed={!raw} onClick={() => setRaw(false)}>
                rendered
              </button>
            </span>
          )}
          <button type="button" disabled={downloading} onClick={() => void download()}>
            {downloading ? "downloading…" : "download"}
          </button>
        </div>
      )}
      {file.isPending && <p className="wt-files__quiet">reading…</p>}
      {data && (
        <div className="wt-files__content">
          {data.bytes ? (
            <Picture bytes={data.bytes} mime={data.mime} name={path} />
          ) : data.text === undefined ? (
            <p className="wt-files__quiet">binary — not rendered</p>
          ) : markdown && !raw ? (
            <LazyMarkdownRich text={data.text} />
          ) : (
            <Code name={path} text={data.text} />
          )}
        </div>
      )}
    </div>
  );
}

function Picture({ bytes, mime, name }: { bytes: Uint8Array; mime: string; name: string }) {
  const url = useMemo(() => URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime })), [bytes, mime]);
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  return <img className="wt-files__image" src={url} alt={name} />;
}

function Code({ name, text }: { name: string; text: string }) {
  const [colored, setColored] = useState<{ text: string; nodes: ReactNode } | null>(null);
  useEffect(() => {
    const language = highlightLanguage(name);
    if (!language) return;
    let live = true;
    void highlightText(text, language).then((nodes) => live && nodes !== null && setColored({ text, nodes }));
    return () => {
      live = false;
    };
  }, [name, text]);
  return (
    <pre className="wt-files__code" tabIndex={0}>
      <code>{colored?.text === text ? colored.nodes : text}</code>
    </pre>
  );
}
