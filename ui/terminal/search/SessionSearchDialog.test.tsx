import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { signedInService } from "../../runs/testing/signedInService";
import type { FeedItem } from "../feed/feedItems";
import { SessionSearchDialog } from "./SessionSearchDialog";

let respond: (req: Request) => Response = () => Response.json({ hits: [] });
const asked = signedInService((req) => respond(req));
beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const items: FeedItem[] = [
  { kind: "user", id: "u:1", text: "deploy the login page" },
  { kind: "note", id: "n:1", text: "Deploy finished" },
];
function open() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const onJump = vi.fn();
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={cache}>
      <SessionSearchDialog slug="fix-login" items={items} onJump={onJump} onClose={onClose} />
    </QueryClientProvider>,
  );
  return { onJump, onClose, field: screen.getByRole("combobox", { name: "search this session" }) };
}
/** Past the typing pause, then until the answer has been read and drawn. */
async function settle() {
  await act(async () => vi.advanceTimersByTime(300));
  for (let i = 0; i < 5; i++) await act(async () => vi.advanceTimersByTimeAsync(0));
}
const hit = (seq: number, snippet: string) => ({ seq_from: seq, seq_to: seq + 2, ts_from: "2026-12-15T10:04:00", snippet, facets: { tools: ["Bash"], files: [], agents: [], error_count: 0 }, lexeme_overflow: seq === 7 ? 3 : 0, matched: "dialogue" });

describe("session search", () => {
  it("searches the loaded feed without the service, newest first, and jumps to the item", async () => {
    const { onJump, onClose, field } = open();
    fireEvent.click(screen.getByRole("button", { name: "in view" }));
    expect(screen.getByText("searches only what is loaded in the feed — but every character of it")).toBeInTheDocument();
    fireEvent.change(field, { target: { value: "deploy" } });
    await settle();
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Deploy finished", "deploy the login page"]);
    expect(screen.getByText("1/2")).toBeInTheDocument();
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onJump).toHaveBeenCalledWith({ item: "u:1" });
    expect(onClose).toHaveBeenCalled();
    expect(asked).toHaveLength(0);
  });

  it("asks the archive 250 ms after typing, with the scope's prefix once, and moves through the hits", async () => {
    respond = () => Response.json({ hits: [hit(7, "login failed"), hit(12, "Login fixed")] });
    const { onJump, field } = open();
    fireEvent.click(screen.getByRole("button", { name: "files" }));
    fireEvent.change(field, { target: { value: "f:login" } });
    expect(screen.getByText("…")).toBeInTheDocument();
    await settle();
    expect(asked).toHaveLength(1);
    expect(Object.fromEntries(new URL(asked[0]!.url).searchParams)).toEqual({ query: "f:login", mode: "exact", limit: "25" });
    const options = screen.getAllByRole("option");
    expect(options[0]).toHaveTextContent("login failed10:04Bashpartial indexsaid");
    expect(screen.getByTitle("3 distinct terms were dropped from this range's index — it is searchable, but not exhaustively")).toBeInTheDocument();
    fireEvent.keyDown(field, { key: "ArrowUp" });
    expect(options[1]).toHaveAttribute("aria-selected", "true");
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(options[0]).toHaveAttribute("aria-selected", "true");
    fireEvent.click(options[1]!);
    expect(onJump).toHaveBeenCalledWith({ seq: 12 });
  });

  it.each([
    ["nothing found", () => Response.json({ hits: [] }), "no semantic match in this session history", "0 results"],
    ["a failure", () => new Response(null, { status: 500 }), "work-session request failed (500)", "0 results"],
  ])("says so on %s", async (_name, answer, message, counter) => {
    respond = answer;
    const { field } = open();
    fireEvent.click(screen.getByRole("button", { name: "semantic" }));
    fireEvent.change(field, { target: { value: "auth" } });
    await settle();
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.getByText(counter)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "files" })).toBeDisabled();
  });
});
