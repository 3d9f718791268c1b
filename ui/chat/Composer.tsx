import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { flushSync } from "react-dom";
import { Icon } from "../shell/Icon";
import { checkAttachments, encodeAttachment, newFilesOnly, PICKER_ACCEPT } from "./attachments";
import { appendTake, clockText, composeMessage, pastedBlock, ultrathinkRuns, type PastedBlock } from "./composerRules";
import { useDictation } from "./dictation";
import { imageCache, imageKey, rememberSize, sentPicture } from "./fileCaches";
import { FileCard, ImageThumb } from "./FilePieces";
import { formatBytes } from "./fileTypes";
import { chatStore, useChat } from "./liveChatStore";
import { mergeAttachments, wantsDeepThought } from "./outbox";
import type { SendOptions } from "./chatStore";
import { Waveform } from "./Waveform";
import { PENDING_ID, type PendingAttachment, type Unsent } from "./types";
import { useLatest } from "./useLatest";
import { isNarrowLayout } from "../shell/layout";

/** Drafts by chat id ("" for the greeting); they live as long as the page. */
const drafts = new Map<string, string>();

const ATTACH_HINT = "Attach files — images, PDF, Word or text · 20 per message, images ≤5MB, files ≤10MB";

/** The bar under the text area while recording: live dot, waveform, clock and the stop button. */
function DictationBar({ take, onFinish }: { take: string; onFinish: () => void }) {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    const started = Date.now();
    const timer = setInterval(() => setElapsed(Math.floor((Date.now() - started) / 1000)), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div className="dictation">
      <span className="dictation__dot" aria-hidden="true" />
      <Waveform />
      <span className="dictation__clock">{clockText(elapsed)}</span>
      {take && <span className="dictation__take">{take}</span>}
      <button type="button" className="dictation__stop" aria-label="finish dictation" onClick={onFinish}>
        <Icon name="check" />
      </button>
    </div>
  );
}

export interface ComposerProps {
  onSend: (text: string, options: SendOptions) => void;
}

export function Composer({ onSend }: ComposerProps) {
  const curId = useChat((s) => s.curId);
  const unsent = useChat((s) => s.unsent);
  const [draft, setDraft] = useState(() => drafts.get(curId ?? "") ?? "");
  const [think, setThink] = useState(false);
  const [attachments, setAttachments] = useState<PendingAttachment[]>([]);
  const [blocks, setBlocks] = useState<PastedBlock[]>([]);
  const [skipNotice, setSkipNotice] = useState<string | null>(null);
  const [take, setTake] = useState("");
  const area = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const [draftKey, setDraftKey] = useState(curId ?? "");
  const [taken, setTaken] = useState<Unsent | null>(null);
  const takeRef = useRef("");
  const attachedRef = useLatest(attachments);
  const encodingRef = useRef<File[]>([]);

  const dictation = useDictation(
    (text) => {
      takeRef.current = text;
      setTake(text);
    },
    () => {
      const committed = takeRef.current;
      setDraft((d) => appendTake(d, committed));
      takeRef.current = "";
      setTake("");
    },
  );

  // The draft follows the open chat (every edit is kept in the map); attachments, blocks and
  // the switch stay. When the placeholder chat gets its real id it is the same chat: the draft stays.
  const key = curId ?? "";
  if (key !== draftKey) {
    setDraftKey(key);
    if (draftKey !== PENDING_ID) setDraft(drafts.get(key) ?? "");
  }
  useEffect(() => {
    drafts.set(draftKey, draft);
  }, [draftKey, draft]);

  // A message that failed comes back: its text joins the draft, its files join the attachments.
  if (unsent && unsent !== taken) {
    setTaken(unsent);
    setDraft((d) => (d.trim() ? `${d.trimEnd()}\n\n${unsent.text}` : unsent.text));
    setAttachments((held) => mergeAttachments(held, unsent.attachments));
  }
  useEffect(() => {
    if (unsent && unsent === taken) chatStore.claimUnsent();
  }, [unsent, taken]);

  useEffect(() => {
    if (!isNarrowLayout()) area.current?.focus();
  }, []);

  // Grow with the content up to 110 px (40 % of the visible height on a narrow window).
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    const max = isNarrowLayout() ? window.innerHeight * 0.4 : 110;
    el.style.height = `${Math.min(el.scrollHeight, max)}px`;
  }, [draft]);

  // Files accepted but still being read count as attached from the moment they are accepted:
  // a second pick or drop while the first is read is checked against both.
  const addFiles = useCallback(async (files: File[]) => {
    if (files.length === 0) return;
    const held = [...attachedRef.current, ...encodingRef.current];
    const fresh = newFilesOnly(held, files);
    const { accepted, skipped } = checkAttachments(held, fresh);
    setSkipNotice(skipped.length > 0 ? skipped.join("\n") : null);
    encodingRef.current = [...encodingRef.current, ...accepted];
    try {
      const encoded = await Promise.all(accepted.map(encodeAttachment));
      // Committed at once, so the attached list already holds them when they stop counting as read.
      flushSync(() => setAttachments((list) => [...list, ...encoded]));
    } catch {
      setSkipNotice((notice) => [notice, "could not read the chosen files"].filter(Boolean).join("\n"));
    } finally {
      encodingRef.current = encodingRef.current.filter((f) => !accepted.includes(f));
    }
  }, [attachedRef]);

  // Files dropped anywhere on the window are attached.
  useEffect(() => {
    const hasFiles = (e: DragEvent) => [...(e.dataTransfer?.types ?? [])].includes("Files");
    const over = (e: DragEvent) => {
      if (hasFiles(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      void addFiles([...(e.dataTransfer?.files ?? [])]);
    };
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    return () => {
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, [addFiles]);

  const send = () => {
    const text = composeMessage(draft, blocks);
    if (!text && attachments.length === 0) return;
    if (dictation.recording) {
      dictation.cancel();
      takeRef.current = "";
      setTake("");
    }
    for (const a of attachments) {
      if (a.mime.startsWith("image/")) imageCache.set(imageKey(a.name), sentPicture(a));
      rememberSize(a.name, a.size);
    }
    onSend(text, { think: wantsDeepThought(text, think), attachments: attachments.length > 0 ? attachments : undefined });
    drafts.delete(curId ?? "");
    setDraft("");
    setThink(false);
    setAttachments([]);
    setSkipNotice(null);
    setBlocks([]);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    const grown = (area.current?.offsetHeight ?? 0) > 24;
    if (isNarrowLayout() && grown && !e.metaKey && !e.ctrlKey) return;
    e.preventDefault();
    send();
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = [...e.clipboardData.files];
    if (files.length > 0) {
      e.preventDefault();
      void addFiles(files);
      return;
    }
    const block = pastedBlock(e.clipboardData.getData("text/plain"));
    if (block) {
      e.preventDefault();
      setBlocks((b) => [...b, block]);
    }
  };

  const showRow = blocks.length > 0 || attachments.length > 0 || skipNotice !== null;
  const remove = (index: number) => setAttachments((held) => held.filter((_, i) => i !== index));

  return (
    <div className="composer">
      {showRow && (
        <div className="composer__row">
          {blocks.map((block, i) => (
            <span key={`b${i}`} className="paste-chip" title={`${block.lines} lines — expands into the message on send`}>
              <Icon name="doc" />
              <span>pasted text</span>
              <span className="paste-chip__lines">+{block.lines} lines</span>
              <button type="button" className="file-x" aria-label="remove pasted text" onClick={() => setBlocks((b) => b.filter((_, j) => j !== i))}>
                ×
              </button>
            </span>
          ))}
          {attachments.map((a, i) =>
            a.mime.startsWith("image/") ? (
              <ImageThumb key={`a${i}`} src={sentPicture(a)} name={a.name} hint={`${a.name} · ${formatBytes(a.size)}`} onRemove={() => remove(i)} />
            ) : (
              <FileCard key={`a${i}`} name={a.name} size={a.size} onRemove={() => remove(i)} />
            ),
          )}
          {skipNotice && (
            <p className="composer__skipped" role="alert">
              {skipNotice}
            </p>
          )}
        </div>
      )}
      <div className="composer__box">
        <div className="composer__field">
          <div className="composer__mirror" aria-hidden="true">
            {ultrathinkRuns(draft).map((run, i) => (run.hot ? <b key={i}>{run.text}</b> : <span key={i}>{run.text}</span>))}
            {"\u200b"}
          </div>
          <textarea
            ref={area}
            className="composer__input"
            rows={1}
            value={draft}
            placeholder="ask · build · diagnose · route…"
            aria-label="Message Halcyr"
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
          />
        </div>
        <div className="composer__buttons">
          <button
            type="button"
            className={think ? "composer__btn composer__btn--on" : "composer__btn"}
            aria-pressed={think}
            aria-label="Ultrathink"
            title={think ? "Ultrathink ON — max reasoning for the next turn" : "Ultrathink — deeper reasoning"}
            onClick={() => setThink((t) => !t)}
          >
            <Icon name="spark" />
          </button>
          <button type="button" className="composer__btn" aria-label="Attach files" title={ATTACH_HINT} onClick={() => picker.current?.click()}>
            <Icon name="clip" />
          </button>
          <input
            ref={picker}
            type="file"
            multiple
            hidden
            accept={PICKER_ACCEPT}
            onChange={(e) => {
              void addFiles([...(e.target.files ?? [])]);
              e.target.value = "";
            }}
          />
          <button
            type="button"
            className={dictation.recording ? "composer__btn composer__btn--rec" : "composer__btn"}
            aria-label={dictation.supported ? (dictation.recording ? "stop dictation" : "voice") : "voice unavailable in this browser"}
            title={dictation.supported ? "voice" : "voice unavailable in this browser"}
            aria-pressed={dictation.recording}
            disabled={!dictation.supported}
            onClick={dictation.toggle}
          >
            <Icon name="mic" />
          </button>
          <button type="button" className="composer__send" aria-label="Send" onClick={send}>
            <Icon name="send" />
          </button>
        </div>
      </div>
      {dictation.recording && <DictationBar take={take} onFinish={dictation.toggle} />}
      <p className="composer__hint" aria-live="polite">
        {dictation.recording ? (
          (dictation.error ?? "Listening — the stop button commits the take into the draft")
        ) : (
          <>
            Halcyr designs &amp; runs a graph of work · <b>/</b> for commands · ⌘↵ to send
          </>
        )}
      </p>
    </div>
  );
}
