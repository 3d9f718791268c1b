import { memo, type MouseEvent } from "react";
import { Icon, type IconName } from "../shell/Icon";
import { chatPreview, groupByTopic, memoryRowLine, newestFirst } from "./homeRules";
import { chatStore, useChat } from "./liveChatStore";
import { MEMORY_ID, type Chat } from "./types";

const ChatRow = memo(function ChatRow({ chat, active }: { chat: Chat; active: boolean }) {
  const stop = (action: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    action();
  };
  return (
    <li className={active ? "chat-row chat-row--active" : "chat-row"}>
      <button type="button" className="chat-row__main" aria-current={active ? "true" : undefined} onClick={() => chatStore.select(chat.id)}>
        <span className="chat-row__title">{chat.title || "Untitled chat"}</span>
        <span className="chat-row__preview">{chatPreview(chat)}</span>
      </button>
      <span className="chat-row__tools">
        <button
          type="button"
          className="icon-button icon-button--small"
          title="Compact into memory"
          aria-label={`Compact into memory: ${chat.title}`}
          onClick={stop(() => void chatStore.compactChat(chat.id))}
        >
          <Icon name="compact" />
        </button>
        <button
          type="button"
          className="icon-button icon-button--small"
          title="delete chat"
          aria-label={`delete chat ${chat.title}`}
          onClick={stop(() => void chatStore.deleteChat(chat.id))}
        >
          <Icon name="trash" />
        </button>
      </span>
    </li>
  );
});

function Rows({ chats, curId }: { chats: Chat[]; curId: string | null }) {
  return (
    <ul className="chat-rows">
      {chats.map((chat) => (
        <ChatRow key={chat.id} chat={chat} active={chat.id === curId} />
      ))}
    </ul>
  );
}

/** The saved chats beside the main area, with the memory row. */
export function ChatList() {
  const chats = useChat((s) => s.chats);
  const memory = useChat((s) => s.memory);
  const curId = useChat((s) => s.curId);
  const view = useChat((s) => s.chatView);
  const collapsed = useChat((s) => s.collapsed);

  return (
    <nav className="chat-list" aria-label="Chats">
      <button type="button" className="chat-list__new" onClick={chatStore.newChat}>
        <Icon name="plus" />
        New chat
      </button>
      <button
        type="button"
        className={curId === MEMORY_ID ? "memory-row memory-row--active" : "memory-row"}
        aria-current={curId === MEMORY_ID ? "true" : undefined}
        onClick={chatStore.openMemory}
      >
        <span className="memory-row__icon" aria-hidden="true">
          <Icon name="mem" />
        </span>
        <span className="memory-row__text">
          <span className="memory-row__title">Memory</span>
          <span className="memory-row__line">{memoryRowLine(memory)}</span>
        </span>
      </button>
      <div className="chat-list__head">
        <h2>Saved chats</h2>
        <button
          type="button"
          className="chat-list__compact"
          title="Compact all chats into memory"
          onClick={() => chats.length > 0 && void chatStore.compactAll()}
          aria-disabled={chats.length === 0}
        >
          {chats.length > 0 ? "compact all" : "compacted"}
        </button>
      </div>
      {chats.length === 0 ? (
        <p className="chat-list__empty">No saved chats yet. Start one — Halcyr groups them by topic, then compacts them into memory.</p>
      ) : (
        <>
          <div className="seg" role="radiogroup" aria-label="Group chats">
            {(["topic", "recent"] as const).map((v) => (
              <button key={v} type="button" role="radio" aria-checked={view === v} className="seg__opt" onClick={() => chatStore.setChatView(v)}>
                {v === "topic" ? "By topic" : "Recent"}
              </button>
            ))}
          </div>
          <div className="chat-list__scroll">
            {view === "recent" ? (
              <Rows chats={newestFirst(chats)} curId={curId} />
            ) : (
              groupByTopic(chats).map(({ topic, chats: group }) => {
                const open = !collapsed.includes(topic.id);
                return (
                  <section key={topic.id} className="topic-group">
                    <button type="button" className="topic-group__head" aria-expanded={open} onClick={() => chatStore.toggleCollapsed(topic.id)}>
                      <span className="topic-icon" style={{ background: topic.c }} aria-hidden="true">
                        <Icon name={topic.ic as IconName} />
                      </span>
                      <span className="topic-group__label">{topic.label}</span>
                      <span className="topic-group__count">{group.length}</span>
                      <Icon name={open ? "chev-down" : "chev"} className="topic-group__caret" />
                    </button>
                    {open && <Rows chats={group} curId={curId} />}
                  </section>
                );
              })
            )}
          </div>
        </>
      )}
    </nav>
  );
}
