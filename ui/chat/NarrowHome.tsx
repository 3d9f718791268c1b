// The narrow layout's conversation pieces; the narrow shell places them (home route, "/memory"
// route and the chat section of its navigation drawer).
import "./chat.css";
import { useEffect, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { readUserRecord } from "../auth/userRecord";
import { Icon } from "../shell/Icon";
import { currentChat } from "./chatStore";
import { ChatThread } from "./ChatThread";
import { Composer } from "./Composer";
import { useRunList } from "../runs/queries";
import { greetingFor, searchChats, shortAge, tasksRunningLabel } from "./homeRules";
import { chatStore, useChat } from "./liveChatStore";
import { MemoryView } from "./MemoryView";
import { MEMORY_ID } from "./types";

/** The narrow home polls the run list more gently than the run screens. */
const HOME_RUNS_POLL_MS = 10_000;

function RunningTasks() {
  const navigate = useNavigate();
  const running = useRunList({}, { pollMs: HOME_RUNS_POLL_MS }).runs.filter((r) => r.status === "running").length;
  if (running === 0) return null;
  return (
    <button type="button" className="greeting__running" onClick={() => navigate("/flow")}>
      {tasksRunningLabel(running)}
    </button>
  );
}

function NarrowGreeting() {
  const name = readUserRecord()?.name.trim();
  return (
    <section className="greeting greeting--narrow">
      <h1 className="greeting__hello">
        {greetingFor(new Date().getHours())}
        {name ? `, ${name}` : ""}
      </h1>
      <p className="greeting__tagline">How can I help, sir? Drop a thought — I’ll turn it into work.</p>
      <RunningTasks />
    </section>
  );
}

/** The narrow home: the open chat, the memory or the greeting, with the composer (no error bar). */
export function NarrowHomeScreen() {
  const curId = useChat((s) => s.curId);
  const chat = useChat(currentChat);
  useEffect(() => void chatStore.hydrate(), []);
  if (curId === MEMORY_ID) return <MemoryView />;
  return (
    <div className="home__main home__main--narrow">
      {chat ? <ChatThread chat={chat} /> : <NarrowGreeting />}
      <div className="home__bottom">
        <Composer onSend={chatStore.send} />
      </div>
    </div>
  );
}

/** The narrow "/memory" route's screen (the shell draws its back header). */
export function NarrowMemoryScreen() {
  useEffect(() => void chatStore.hydrate(), []);
  return (
    <div className="narrow-memory">
      <MemoryView />
    </div>
  );
}

export interface ChatDrawerSectionProps {
  /** Closes the drawer. */
  onClose: () => void;
  /** Drawn between "New chat" and the chats (the drawer's shortcuts). */
  shortcuts?: ReactNode;
  /** Drawn in the footer before the memory chip (the workspace switch). */
  footer?: ReactNode;
}

/** The chats of the narrow navigation drawer. */
export function ChatDrawerSection({ onClose, shortcuts, footer }: ChatDrawerSectionProps) {
  const navigate = useNavigate();
  const chats = useChat((s) => s.chats);
  const [search, setSearch] = useState("");
  const shown = searchChats(chats, search);
  const [now] = useState(() => Date.now());
  const go = (action: () => void) => {
    action();
    onClose();
    navigate("/");
  };
  return (
    <section className="drawer-chats">
      <input className="drawer-chats__search" type="search" placeholder="search · chats…" aria-label="Search chats" value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="chat-list__new" onClick={() => go(chatStore.newChat)}>
        <Icon name="plus" />
        New chat
      </button>
      {shortcuts}
      <h2 className="drawer-chats__heading">Chats</h2>
      {shown.length === 0 ? (
        <p className="chat-list__empty">{chats.length === 0 ? "no chats yet — ask something" : "no matches"}</p>
      ) : (
        <ul className="chat-rows">
          {shown.map((chat) => (
            <li key={chat.id} className="chat-row">
              <span className="chat-row__dot" aria-hidden="true" />
              <button type="button" className="chat-row__main" onClick={() => go(() => chatStore.select(chat.id))}>
                <span className="chat-row__title">{chat.title}</span>
              </button>
              <span className="chat-row__age">{shortAge(chat.ts, now)}</span>
              <button type="button" className="icon-button icon-button--small" aria-label={`Delete chat ${chat.title}`} onClick={() => void chatStore.deleteChat(chat.id)}>
                <Icon name="trash" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <footer className="drawer-chats__footer">
        {footer}
        <button
          type="button"
          className="memory-chip"
          onClick={() => {
            onClose();
            navigate("/memory");
          }}
        >
          <Icon name="mem" />
          {chats.length === 0 ? "memory" : `${chats.length} chats`}
        </button>
      </footer>
    </section>
  );
}
