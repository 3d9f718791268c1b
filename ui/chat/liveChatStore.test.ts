import { afterEach, expect, it, vi } from "vitest";
import { clearSession, setAccessToken, setActiveWorkspace } from "../core/session";

const asked: Array<{ url: string; workspace: string | null }> = [];
vi.mock("../core/fetch", () => ({
  serviceFetch: async (url: string) => {
    const { getSession } = await import("../core/session");
    asked.push({ url, workspace: getSession().activeWorkspaceId });
    const ws = getSession().activeWorkspaceId;
    return new Response(JSON.stringify({ sessions: [{ id: `chat_of_${ws}`, title: "t", ts: 1, messages: [] }] }), { status: 200 });
  },
}));

afterEach(() => clearSession());

it("follows every effective workspace change of the session", async () => {
  setAccessToken("token");
  setActiveWorkspace("new");
  const { chatStore } = await import("./liveChatStore");
  await chatStore.hydrate();
  // The service naming the workspace is no switch: nothing is reloaded.
  setActiveWorkspace("ws_a");
  expect(asked).toHaveLength(1);
  expect(chatStore.get().chats.map((c) => c.id)).toEqual(["chat_of_new"]);
  chatStore.select("chat_of_new");

  setActiveWorkspace("ws_b");
  expect(chatStore.get().curId).toBeNull();
  await vi.waitFor(() => expect(chatStore.get().chats.map((c) => c.id)).toEqual(["chat_of_ws_b"]));

  setActiveWorkspace("ws_a");
  expect(chatStore.get().curId).toBe("chat_of_new");
  await vi.waitFor(() => expect(chatStore.get().chats.map((c) => c.id)).toEqual(["chat_of_ws_a"]));
  expect(asked.map((a) => a.workspace)).toEqual(["new", "ws_b", "ws_a"]);
});
