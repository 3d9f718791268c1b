// The composer below the pane: the text with its slash menu, the route card, attachment chips,
// the context meter, the depth switch, the attach button and the raw toggle.
import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { clockText, pastedBlock } from "../../chat/composerRules";
import { Waveform } from "../../chat/Waveform";
import { formatBytes } from "../../chat/fileTypes";
import { contextMeter } from "../feed/feedText";
import type { FeedStatus } from "../feed/feedStatus";
import type { Attachment } from "./attachments";
import { DEPTHS, depthSupported, depthTitle, type Depth } from "./models";
import { appendTake, useTerminalDictation } from "./dictation";
import { commandLine, slashMenu, type RegistryAgent } from "./slash";

const MIN_HEIGHT = 18;
const MAX_HEIGHT = 168;

export interface ComposerProps {
  slug: string | null;
  raw: boolean;
  text: string;
  onText: (text: string) => void;
  attachments: readonly Attachment[];
  onRemove: (index: number) => void;
  onPasteText: (text: string, lines: number) => void;
  onFiles: (files: File[]) => void;
  agents: readonly RegistryAgent[];
  status: FeedStatus | null;
  model: string;
  depth: Depth;
  onDepth: (depth: Depth) => void;
  onSend: () => void;
  onDispatch: (task: string) => void;
  onToggleRaw: () => void;
  route: string | null;
  dispatching: boolean;
  onRouteRun: () => void;
  onRouteEdit: () => void;
  onRouteCancel: () => void;
  focusSignal: number;
}

function placeholder(slug: string | null, raw: boolean): string {
  if (!slug) return "attach a session first (⌘T)";
  return raw ? `shell command in ${slug} · ↵ runs it` : `message ${slug} · /route to background · ⌘↵ to fire a route`;
}

export function Composer(props: ComposerProps) {
  const { slug, raw, text, onText, attachments, status } = props;
  const area = useRef<HTMLTextAreaElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const [selected, setSelected] = useState(0);
  const [dismissedAt, setDismissedAt] = useState<string | null>(null);

  const dictation = useTerminalDictation();
  const menu = !raw && slug && !dictation.recording && dismissedAt !== text ? slashMenu(text, props.agents) : [];
  const current = menu.length ? Math.min(selected, menu.length - 1) : 0;
  const line = raw ? null : commandLine(text);
  const meter = status ? contextMeter(status.context, status.pendingReset) : null;

  useEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = `${MIN_HEIGHT}px`;
    el.style.height = `${Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, el.scrollHeight))}px`;
  }, [text]);
  useEffect(() => {
    if (props.focusSignal > 0) area.current?.focus();
  }, [props.focusSignal]);

  const insert = (index: number) => {
    const entry = menu[index];
    if (!entry) return;
    onText(entry.insert);
    area.current?.focus();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (menu.length > 0) {
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        const step = e.key === "ArrowDown" ? 1 : -1;
        setSelected((current + step + menu.length) % menu.length);
        return;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        setDismissedAt(text);
        return;
      }
      if ((e.key === "Enter" && !e.shiftKey && !e.metaKey && !e.ctrlKey) || e.key === "Tab") {
        e.preventDefault();
        insert(current);
        return;
      }
    }
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    if ((e.metaKey || e.ctrlKey) && !raw) props.onDispatch(text);
    else if (!e.metaKey && !e.ctrlKey) props.onSend();
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(e.clipboardData.files);
    if (files.length > 0) {
      e.preventDefault();
      if (slug) props.onFiles(files);
      return;
    }
    if (!slug) return;
    const block = pastedBlock(e.clipboardData.getData("text/plain"));
    if (block) {
      e.preventDefault();
      props.onPasteText(block.text, block.lines);
    }
  };

  const depthOn = depthSupported(props.model);
  const stopRecording = () => {
    onText(appendTake(text, dictation.stop()));
    area.current?.focus();
  };

  return (
    <div className="term-footer">
      {dictation.message && (
        <p className="term-dictation-note" role="status">
          {dictation.message}
        </p>
      )}
      {menu.length > 0 && (
        <ul className="term-slash-menu" role="listbox" aria-label="commands">
          {menu.map((entry, i) => (
            <li
              key={entry.insert}
              role="option"
              aria-selected={i === current}
              onPointerEnter={() => setSelected(i)}
              onPointerDown={(e) => {
                e.preventDefault();
                insert(i);
              }}
            >
              <span className="term-slash-name">{entry.label}</span>
              <span className="term-slash-desc">{entry.description}</span>
            </li>
          ))}
        </ul>
      )}
      {props.route !== null && (
        <section className="term-route-card" aria-label="route to a background agent">
          <div>
            <strong>◆ route to a background agent</strong>
            <span> · runs off this session, streams into the tree</span>
          </div>
          <p className="term-route-task">{props.route}</p>
          <div className="term-route-actions">
            <button type="button" disabled={props.dispatching} onClick={props.onRouteRun}>
              → run in background
            </button>
            <button type="button" onClick={props.onRouteEdit}>
              edit
            </button>
            <button type="button" onClick={props.onRouteCancel}>
              cancel
            </button>
          </div>
        </section>
      )}
      {attachments.length > 0 && (
        <ul className="term-chips" aria-label="attachments">
          {attachments.map((a, i) => (
            <li key={a.kind === "file" ? a.path : a.id} className="term-chip">
              {a.kind === "uploading" && (
                <>
                  <span>{a.name}</span> <span className="term-chip-size">{formatBytes(a.size)}</span> <span className="term-spinner" role="progressbar" aria-label={`uploading ${a.name}`} />
                </>
              )}
              {a.kind === "file" && (
                <>
                  <span>{a.path.replace(/^uploads\//, "")}</span> <span className="term-chip-size">{formatBytes(a.size)}</span>
                </>
              )}
              {a.kind === "paste" && (
                <span title={`${a.lines} lines — expands into the message on send`}>
                  pasted text <span className="term-chip-size">{`+${a.lines} lines`}</span>
                </span>
              )}
              {a.kind !== "uploading" && (
                <button type="button" className="term-chip-remove" aria-label="remove attachment" onClick={() => props.onRemove(i)}>
                  ×
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      <div className="term-composer">
        <span className="term-prompt" aria-hidden="true">
          ❯
        </span>
        {dictation.recording && (
          <div className="term-recording" role="group" aria-label="recording">
            <Waveform />
            <span className="term-clock">{clockText(dictation.seconds)}</span>
            <button type="button" onClick={stopRecording}>
              stop
            </button>
          </div>
        )}
        <textarea
          hidden={dictation.recording}
          ref={area}
          className="term-input"
          rows={1}
          aria-label="message"
          placeholder={placeholder(slug, raw)}
          value={text}
          onChange={(e) => {
            onText(e.target.value);
            setSelected(0);
            setDismissedAt(null);
          }}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        {line?.tag && <span className="term-will-tag">{line.tag}</span>}
        <div className="term-controls">
          {meter && !line && (
            <span className={`term-context term-context-${meter.level}`} title={meter.title}>
              {meter.text}
            </span>
          )}
          {slug && !line && (
            <div className="term-depth" role="group" aria-label="thinking depth" title={depthTitle(props.model, props.depth)}>
              {DEPTHS.map((d) => (
                <button key={d.value} type="button" aria-pressed={props.depth === d.value} disabled={!depthOn} onClick={() => props.onDepth(d.value)}>
                  {d.label}
                </button>
              ))}
            </div>
          )}
          <button type="button" title="Attach files into the session worktree (uploads/) — 20 max, images ≤5MB, files ≤10MB" aria-label="attach files" disabled={!slug} onClick={() => chooser.current?.click()}>
            ⊕
          </button>
          <input
            ref={chooser}
            type="file"
            multiple
            hidden
            onChange={(e) => {
              const files = Array.from(e.target.files ?? []);
              e.target.value = "";
              if (files.length) props.onFiles(files);
            }}
          />
          {!dictation.recording && (
            <button type="button" title="record" aria-label="record" onClick={dictation.start}>
              ●
            </button>
          )}
          {slug && (
            <button type="button" className="term-raw-toggle" title={raw ? "Back to the Halcyr feed" : "Raw terminal (shell in the same worktree)"} onClick={props.onToggleRaw}>
              {raw ? "Show Halcyr feed" : "Show raw terminal"}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
