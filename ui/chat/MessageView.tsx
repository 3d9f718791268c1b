import { memo, useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { LazyMarkdownRich } from "../content";
import { Icon, type IconName } from "../shell/Icon";
import { ICON_PATHS } from "../shell/iconPaths";
import { MessageAttachment } from "./FilePieces";
import { filesForNames, isInAppRoute, splitAttachmentNote } from "./messageRules";
import { REVEAL_TICK_MS, revealedText, shownTokens, tokenEnds } from "./reveal";
import type { ChatAction, ChatMessage } from "./types";
import { useLatest } from "./useLatest";

const iconOr = (name: string | undefined, fallback: IconName): IconName => (name && name in ICON_PATHS ? (name as IconName) : fallback);

/** The assistant's mark; it moves while a reply is typed out. */
function HalcyrMark({ live }: { live: boolean }) {
  return (
    <span className={live ? "msg-mark msg-mark--live" : "msg-mark"} aria-hidden="true">
      <Icon name="logo" />
    </span>
  );
}

function Actions({ acts }: { acts: ChatAction[] }) {
  const navigate = useNavigate();
  return (
    <div className="msg-acts">
      {acts.map((act, i) => (
        <button
          key={`${act.h}-${i}`}
          type="button"
          className={act.p ? "msg-act msg-act--primary" : "msg-act"}
          disabled={!isInAppRoute(act.h)}
          onClick={() => isInAppRoute(act.h) && navigate(act.h)}
        >
          {act.ic && <Icon name={iconOr(act.ic, "chev")} />}
          {act.l}
        </button>
      ))}
    </div>
  );
}

function UserMessage({ message, justSent }: { message: Extract<ChatMessage, { who: "user" }>; justSent: boolean }) {
  const { body, names } = splitAttachmentNote(message.text);
  const stored = filesForNames(names, message.files);
  return (
    <article className="msg msg--user" aria-label="You">
      <div className="msg-user__label" aria-hidden="true">
        ❯ you
      </div>
      {names.length > 0 && (
        <div className={justSent ? "msg-files msg-files--fresh" : "msg-files"}>
          {names.map((name, i) => (
            <MessageAttachment key={`${name}-${i}`} name={name} file={stored[i]} />
          ))}
        </div>
      )}
      {body.trim() !== "" && <div className="msg-user__text">{body}</div>}
    </article>
  );
}

export const MessageView = memo(function MessageView({ message, justSent = false }: { message: ChatMessage; justSent?: boolean }) {
  if (message.who === "user") return <UserMessage message={message} justSent={justSent} />;
  if (message.who === "compact") {
    return (
      <article className="msg msg--compact" aria-label="Context compacted">
        <span className="msg-compact__icon" style={{ background: message.topic.c }} aria-hidden="true">
          <Icon name={iconOr(message.topic.ic, "logo")} />
        </span>
        <div className="msg-compact__body">
          <div className="msg-compact__line">
            Context compacted · {message.count} {message.count > 1 ? "messages" : "message"} folded
          </div>
          {message.text && <div className="msg-compact__text">{message.text}</div>}
        </div>
        <span className="msg-compact__badge">kept in memory</span>
      </article>
    );
  }
  return (
    <article className="msg msg--halcyr" aria-label="Halcyr">
      <HalcyrMark live={false} />
      <div className="msg-halcyr__body">
        <LazyMarkdownRich text={message.text} />
        {message.acts && message.acts.length > 0 && <Actions acts={message.acts} />}
      </div>
    </article>
  );
});

/**
 * A fresh reply typed out token by token. Each tick draws the revealed prefix through the same
 * mounted rich-text view, which parses only the block still growing.
 */
export function TypingReveal({ text, onTick, onDone }: { text: string; onTick: () => void; onDone: () => void }) {
  const ends = useMemo(() => tokenEnds(text), [text]);
  const [shown, setShown] = useState(0);
  const tick = useLatest(onTick);
  const done = useLatest(onDone);

  useEffect(() => {
    const total = ends.length;
    const start = performance.now();
    let last = 0;
    const timer = setInterval(() => {
      const count = shownTokens(performance.now() - start, total);
      if (count > last) {
        last = count;
        setShown(count);
      }
      if (count >= total) {
        clearInterval(timer);
        done.current();
      }
    }, REVEAL_TICK_MS);
    return () => clearInterval(timer);
  }, [ends, done]);

  useEffect(() => tick.current(), [shown, tick]);

  return (
    <article className="msg msg--halcyr" aria-label="Halcyr" aria-busy="true">
      <HalcyrMark live />
      <div className="msg-halcyr__body">
        <LazyMarkdownRich text={revealedText(text, ends, shown)} />
      </div>
    </article>
  );
}
