import { LazyMarkdownRich } from "../content";

export interface ConsoleMessageProps {
  user?: boolean;
  name?: string;
  colour?: string;
  role?: string;
  meta?: string;
  text: string;
  done?: boolean;
  live?: boolean;
}

/** One message row: the operator's turn as plain text, an agent's as compact Markdown. */
export function ConsoleMessage({ user = false, name, colour, role, meta, text, done = true, live = false }: ConsoleMessageProps) {
  if (user) {
    return (
      <div className="console-msg console-msg--user">
        <span className="console-msg__name" style={{ color: "#71befd" }}>
          you
        </span>
        <div className="console-msg__text">{text}</div>
      </div>
    );
  }
  if (text === "") return null;
  return (
    <div className="console-msg">
      <div className="console-msg__head">
        <span className="tool-dot" style={{ background: colour }} aria-hidden="true" />
        <span className="console-msg__name" style={{ color: colour }}>
          {name}
        </span>
        {role && <span className="console-msg__role"> · {role}</span>}
        {meta && <span className="console-msg__meta"> · {meta}</span>}
      </div>
      <div className="console-msg__body">
        <LazyMarkdownRich text={text} className="compact" />
        {!done && live && <span className="typing-cursor" aria-hidden="true" />}
      </div>
    </div>
  );
}
