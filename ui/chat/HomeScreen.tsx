import "./chat.css";
import { useEffect } from "react";
import { ChatList } from "./ChatList";
import { currentChat } from "./chatStore";
import { ChatThread } from "./ChatThread";
import { Composer } from "./Composer";
import { ErrorBar } from "./ErrorBar";
import { Greeting } from "./Greeting";
import { chatStore, useChat } from "./liveChatStore";
import { MemoryView } from "./MemoryView";
import { MEMORY_ID } from "./types";

const send = chatStore.send;

/** The wide home: the chat list beside the open chat, the memory view or the greeting. */
export default function HomeScreen() {
  const curId = useChat((s) => s.curId);
  const chat = useChat(currentChat);
  const loaded = useChat((s) => s.loaded);

  useEffect(() => void chatStore.hydrate(), []);

  let main;
  if (curId === MEMORY_ID) main = <MemoryView />;
  else
    main = (
      <>
        {chat ? <ChatThread chat={chat} /> : curId && !loaded ? <div className="thread thread--loading" aria-busy="true" /> : <Greeting onSuggest={(m) => send(m)} />}
        <div className="home__bottom">
          <ErrorBar />
          <Composer onSend={send} />
        </div>
      </>
    );

  return (
    <div className="home">
      <ChatList />
      <div className={curId === MEMORY_ID ? "home__main home__main--memory" : "home__main"}>{main}</div>
    </div>
  );
}
