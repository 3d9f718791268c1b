import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, reply } from "./testing/fakeService";
import { chatStore, service } from "./testing/liveStoreMock";

vi.mock("./liveChatStore", () => import("./testing/liveStoreMock"));

const { default: HomeScreen } = await import("./HomeScreen");

function renderHome() {
  return render(
    <MemoryRouter>
      <HomeScreen />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  chatStore.swapWorkspace(null, `ws_${Math.random()}`);
  service.calls.length = 0;
  service.on("GET /v1/chat/sessions", () => reply({ sessions: [], memory: {}, picture: null }));
});

afterEach(cleanup);

describe("the home screen", () => {
  it("sends a suggestion, shows the bubble and the thinking line, then the reply", async () => {
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    renderHome();
    await screen.findByText(/^No saved chats yet/);
    fireEvent.click(screen.getByRole("button", { name: /Diagnose a failing service/ }));
    expect(await screen.findByText("A checkout service is throwing 5xx after a deploy — diagnose and propose a fix.")).toBeInTheDocument();
    expect(screen.getByText("thinking…")).toBeInTheDocument();
    await act(async () =>
      answer.resolve(
        reply({
          session: {
            id: "c1",
            title: "A checkout service",
            ts: 2,
            messages: [
              { who: "user", text: "A checkout service is throwing 5xx after a deploy — diagnose and propose a fix." },
              { who: "halcyr", text: "Looking at the pool now.", acts: [{ l: "Open runs", h: "/runs/r1", p: 1 }] },
            ],
          },
        }),
      ),
    );
    // The first reply of a new chat types itself out, then shows its actions.
    expect(document.querySelector("article.msg--halcyr[aria-busy='true']")).not.toBeNull();
    expect(await screen.findByRole("button", { name: "Open runs" }, { timeout: 4000 })).toBeInTheDocument();
    expect(screen.queryByText("thinking…")).toBeNull();
    // The chat list groups the new chat under its topic.
    const list = screen.getByRole("navigation", { name: "Chats" });
    expect(within(list).getByText("Diagnostics")).toBeInTheDocument();
  });

  it("returns a failed message's text to the composer, joining a draft typed meanwhile", async () => {
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    renderHome();
    await screen.findByText(/^No saved chats yet/);
    const box = screen.getByRole("textbox", { name: "Message Halcyr" });
    fireEvent.change(box, { target: { value: "first try" } });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(box).toHaveValue("");
    fireEvent.change(box, { target: { value: "also this" } });
    await act(async () => answer.resolve(reply({ detail: "the model pool is full" }, 503)));
    expect(await screen.findByRole("alert")).toHaveTextContent("the model pool is full");
    await waitFor(() => expect(box).toHaveValue("also this\n\nfirst try"));
    fireEvent.click(screen.getByRole("button", { name: "dismiss error" }));
    expect(screen.queryByText("the model pool is full")).toBeNull();
  });

  it("keeps long pasted text as a block that is sent after the typed text", async () => {
    const answer = deferred();
    service.on("POST /v1/chat", () => answer.promise);
    renderHome();
    await screen.findByText(/^No saved chats yet/);
    const box = screen.getByRole("textbox", { name: "Message Halcyr" });
    const pasted = "1\n2\n3\n4\n5\n6\n7";
    fireEvent.paste(box, { clipboardData: { files: [], getData: () => pasted } });
    expect(screen.getByText("+7 lines")).toBeInTheDocument();
    fireEvent.change(box, { target: { value: "look at this" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    await waitFor(() => expect(service.callsTo("POST /v1/chat")).toHaveLength(1));
    expect(service.callsTo("POST /v1/chat")[0].body).toMatchObject({ text: `look at this\n\n${pasted}` });
    expect(screen.queryByText("+7 lines")).toBeNull();
  });

  it("says dictation is unavailable where the web view has no speech recognition", () => {
    renderHome();
    expect(screen.getByRole("button", { name: "voice unavailable in this browser" })).toBeDisabled();
  });

  it("shows the memory with its counts, and an empty list's texts", async () => {
    service.on("GET /v1/chat/sessions", () =>
      reply({
        sessions: [],
        memory: {
          debug: { topic: { id: "debug", label: "Diagnostics", c: "#FFC53D", ic: "spark" }, summary: "Pool exhaustion after deploys.", signals: [{ gist: "raise pool size" }], count: 3 },
        },
        picture: { text: "You are stabilising checkout.", stale: true },
      }),
    );
    renderHome();
    expect(await screen.findByText("3 signals · 1 topic")).toBeInTheDocument();
    expect(screen.getByText(/^No saved chats yet/)).toBeInTheDocument();
    expect(screen.getByTitle("Compact all chats into memory")).toHaveTextContent("compacted");
    fireEvent.click(screen.getByRole("button", { name: /Memory/ }));
    expect(screen.getByText("The picture · 3 signals from 0 live chats · overview may be stale")).toBeInTheDocument();
    expect(screen.getByText("raise pool size")).toBeInTheDocument();
    expect(screen.queryByRole("textbox", { name: "Message Halcyr" })).toBeNull();
  });
});
