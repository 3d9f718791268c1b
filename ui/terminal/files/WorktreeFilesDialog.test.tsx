import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { signedInService } from "../../runs/testing/signedInService";
import { WorktreeFilesDialog } from "./WorktreeFilesDialog";

let respond: (req: Request) => Response = () => Response.json({ entries: [] });
const asked = signedInService((req) => respond(req));
afterEach(cleanup);

function open(props: Partial<Parameters<typeof WorktreeFilesDialog>[0]> = {}) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={cache}>
      <WorktreeFilesDialog slug="fix-login" onClose={onClose} {...props} />
    </QueryClientProvider>,
  );
  return onClose;
}
const query = (req: Request) => Object.fromEntries(new URL(req.url).searchParams);
const page = (entries: object[]) => Response.json({ entries });

describe("the worktree file viewer", () => {
  it("starts on the changed files, SESSION.md first, a deleted file inert", async () => {
    respond = () => page([{ path: "src/a.ts", is_dir: false, size_bytes: 2048, change: "modified" }, { path: "old.ts", is_dir: false, size_bytes: 0, change: "deleted" }, { path: "SESSION.md", is_dir: false, size_bytes: 10, change: "added" }]);
    open();
    const rows = await screen.findAllByRole("button", { name: /modified|deleted|added/ });
    expect(rows.map((r) => r.textContent)).toEqual(["+SESSION.mdadded10 B", "~src/a.tsmodified2.0 KB", "−old.tsdeleted"]);
    expect(rows[2]).toBeDisabled();
    expect(query(asked[0]!)).toEqual({ changed: "1", limit: "200" });
  });

  it("offers more after a full page, and drops the offer when the next page is empty", async () => {
    const full = Array.from({ length: 200 }, (_, i) => ({ path: `f${String(i).padStart(3, "0")}.txt`, is_dir: false, size_bytes: 1 }));
    respond = (req) => page(query(req).after ? [] : full);
    open({ path: "docs", mode: "list" });
    fireEvent.click(await screen.findByRole("button", { name: "more ›" }));
    await act(async () => {});
    expect(query(asked.at(-1)!)).toEqual({ path: "docs", limit: "200", after: "f199.txt" });
    expect(screen.queryByRole("button", { name: "more ›" })).toBeNull();
    expect(screen.getAllByRole("listitem")).toHaveLength(200);
  });

  it("opens a folder, then a file, and the crumbs go back", async () => {
    respond = (req) => {
      const q = query(req);
      if (new URL(req.url).pathname.endsWith("/content")) return new Response("export const a = 1;\n", { headers: { "content-type": "text/plain", "x-file-size": "20" } });
      return page(q.path === "src" ? [{ path: "src/a.ts", is_dir: false, size_bytes: 20 }] : [{ path: "src", is_dir: true, size_bytes: 0 }]);
    };
    open({ path: "", mode: "list" });
    fireEvent.click(await screen.findByRole("button", { name: "src" }));
    fireEvent.click(await screen.findByRole("button", { name: /a\.ts/ }));
    expect(await screen.findByText("export const a = 1;")).toBeInTheDocument();
    expect(screen.getByText("20 B")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "Path" })).toHaveTextContent("worktree / src / a.ts");
    fireEvent.click(screen.getByRole("button", { name: "src" }));
    expect(await screen.findByRole("button", { name: /a\.ts/ })).toBeInTheDocument();
  });

  it("refuses to download a file over the read cap and saves nothing", async () => {
    respond = (req) =>
      query(req).max_bytes === "2097152"
        ? new Response("x", { headers: { "content-type": "application/octet-stream", "x-file-truncated": "true", "x-file-size": "9000000" } })
        : new Response(null, { headers: { "content-type": "application/octet-stream", "x-file-binary": "true", "x-file-size": "9000000" } });
    const create = vi.spyOn(URL, "createObjectURL");
    open({ path: "big.bin", mode: "file" });
    expect(await screen.findByText("binary — not rendered")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "download" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("file exceeds the 2 MB read cap — download unavailable");
    expect(create).not.toHaveBeenCalled();
  });

  it("shows the service's words when a listing fails, and closes on Escape", async () => {
    respond = () => new Response(JSON.stringify({ title: "Not Found", detail: "no such session" }), { status: 404, headers: { "content-type": "application/problem+json" } });
    const onClose = open();
    expect(await screen.findByRole("alert")).toHaveTextContent("no such session");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
  });
});
