// The shell's pick-up of an inbound packet: a new chat begins with the packet's continuation.
import { useCallback, useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { chatStore } from "../chat/liveChatStore";
import { show } from "../shell/toast";

export const PICKUP_SEND_DELAY_MS = 60;

/** No chat chosen, go home, send the continuation 60 ms later and say so. */
export function usePickUp(): (text: string) => void {
  const navigate = useNavigate();
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  return useCallback(
    (text: string) => {
      chatStore.select(null);
      navigate("/");
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        timer.current = null;
        chatStore.send(text);
      }, PICKUP_SEND_DELAY_MS);
      show("Picked up hand-off");
    },
    [navigate],
  );
}
