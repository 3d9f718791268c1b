import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Icon } from "../shell/Icon";
import { CompactionProgress } from "./CompactionProgress";
import { ContextGauge } from "./ContextGauge";
import { chatStore, useChat } from "./liveChatStore";
import { detectFresh, realMessageCount, type Fresh, type Seen } from "./messageRules";
import { MessageView, TypingReveal } from "./MessageView";
import type { Chat } from "./types";

const NEAR_BOTTOM_PX = 120;

/**
 * Where the reader left each chat that was scrolled up from the bottom. The thread is drawn anew
 * when the window crosses between the wide and the narrow layout (or the chat is reopened), and
 * it comes back at that place instead of jumping to the end.
 */
const readingPositions = new Map<string, number>();

/** The open chat: title with gauge and compaction, the messages, and the waiting indicator. */
export function ChatThread({ chat }: { chat: Chat }) {
  const sending = useChat((s) => s.sending);
  const thinkingDeep = useChat((s) => s.thinkingDeep);
  const compactingId = useChat((s) => s.compactingId);
  const [operatorCompaction, setOperatorCompaction] = useState(false);
  const seen = useRef<Seen>({ id: null, count: 0 });
  const [fresh, setFresh] = useState<Fresh>({ typing: null, justSent: null });
  const scroller = useRef<HTMLDivElement>(null);

  // Detect a fresh message before paint, so a reply never flashes whole before typing.
  useLayoutEffect(() => {
    const before = seen.current;
    seen.current = { id: chat.id, count: chat.messages.length };
    setFresh((current) => detectFresh(before, chat.id, chat.messages, current));
  }, [chat.id, chat.messages]);

  // Whether the reader is at the bottom; content that grows (a reply typing, rich text that
  // finished loading) keeps a pinned thread at the bottom and leaves a scrolled-up one alone.
  const pinned = useRef(true);
  const toBottom = useCallback(() => {
    const el = scroller.current;
    if (el) el.scrollTop = el.scrollHeight;
    pinned.current = true;
  }, []);
  const toBottomIfNear = useCallback(() => {
    if (pinned.current) toBottom();
  }, [toBottom]);
  // A kept position waits for content that is still growing (rich text loads after the first paint).
  const restoring = useRef<number | null>(null);
  const settleRestore = useCallback(() => {
    const el = scroller.current;
    const target = restoring.current;
    if (!el || target === null) return false;
    el.scrollTop = target;
    if (Math.abs(el.scrollTop - target) < 1) restoring.current = null;
    return true;
  }, []);
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = content.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (!settleRestore()) toBottomIfNear();
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [toBottomIfNear, settleRestore]);
  // The reader's own scrolling ends any wait for a kept position.
  const stopRestoring = () => {
    restoring.current = null;
  };
  const onScroll = () => {
    const el = scroller.current;
    if (!el || restoring.current !== null) return;
    pinned.current = el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX;
    if (pinned.current) readingPositions.delete(chat.id);
    else readingPositions.set(chat.id, el.scrollTop);
  };

  const last = chat.messages[chat.messages.length - 1];
  const thinking = sending && last?.who === "user";
  const compacting = operatorCompaction || compactingId === chat.id;
  const real = realMessageCount(chat.messages);

  // A chat opens where the reader left it, else at the end; new messages go to the end.
  const placedFor = useRef<string | null>(null);
  useEffect(() => {
    if (placedFor.current !== chat.id) {
      placedFor.current = chat.id;
      const kept = readingPositions.get(chat.id);
      if (kept !== undefined) {
        pinned.current = false;
        restoring.current = kept;
        settleRestore();
        return;
      }
    }
    restoring.current = null;
    toBottom();
  }, [chat.id, chat.messages.length, thinking, compacting, toBottom, settleRestore]);

  const finishCompaction = () => {
    if (operatorCompaction) {
      setOperatorCompaction(false);
      void chatStore.compactCurrent(chat.id);
    } else void chatStore.compactCurrent(chat.id, { auto: true });
  };

  return (
    <section className="thread" aria-label={chat.title || "Chat"}>
      <header className="thread__head">
        <h1 className="thread__title">{chat.title || "New chat"}</h1>
        <ContextGauge pct={chat.ctx?.pct ?? 0} estimated={chat.ctx ? chat.ctx.estimated === true : true} draining={compacting} chatId={chat.id} />
        <button
          type="button"
          className="icon-button thread__compact"
          title="Compact context into memory"
          aria-label="Compact context into memory"
          disabled={compacting || real <= 2}
          onClick={() => setOperatorCompaction(true)}
        >
          <Icon name="compact" />
        </button>
      </header>
      <div
        className="thread__scroll"
        ref={scroller}
        onScroll={onScroll}
        onWheel={stopRestoring}
        onTouchStart={stopRestoring}
        onPointerDown={stopRestoring}
        onKeyDown={stopRestoring}
      >
        <div className="thread__messages" role="log" aria-live="off" ref={content}>
          {chat.messages.map((message, i) =>
            i === fresh.typing && message.who === "halcyr" ? (
              <TypingReveal key={`${chat.id}-${i}`} text={message.text} onTick={toBottomIfNear} onDone={() => setFresh((f) => ({ ...f, typing: null }))} />
            ) : (
              <MessageView key={`${chat.id}-${i}`} message={message} justSent={i === fresh.justSent} />
            ),
          )}
          {thinking && (
            <div className="thinking" role="status">
              <span className="thinking__dots" aria-hidden="true">
                <i />
                <i />
                <i />
              </span>
              {thinkingDeep ? "thinking deeply…" : "thinking…"}
            </div>
          )}
          {compacting && <CompactionProgress key={chat.id} messages={real} onFinished={finishCompaction} />}
        </div>
        <p className="sr-only" role="status">
          {fresh.typing !== null ? "Halcyr is replying" : ""}
        </p>
      </div>
    </section>
  );
}
