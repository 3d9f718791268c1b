import { afterEach, describe, expect, it, onTestFinished } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { AnsiText } from "./AnsiText";
import { ApprovalControl } from "./ApprovalControl";
import { ArtifactPreview, ArtifactsPanel } from "./ArtifactsPanel";
import { viewerPage } from "./artifactFiles";
import { RunCard } from "./RunCard";
import { ToolCallView, ToolOutput } from "./ToolViews";
import { signedInService } from "./testing/signedInService";
import type { ToolItem } from "./transcript";

type Handler = (req: Request) => Response | Promise<Response>;
let handler: Handler;
const asked = signedInService((req) => handler(req));
afterEach(() => cleanup());

function wrap(node: ReactNode) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
}

const tool = (over: Partial<ToolItem>): ToolItem => ({
  kind: "tool",
  key: "tool:t",
  seq: 0,
  stepId: "s",
  toolId: "t",
  name: "Bash",
  input: {},
  result: "",
  isError: false,
  done: true,
  ...over,
});

describe("ApprovalControl", () => {
  const approval = { node_id: "gate-2", risk_class: "repo_write", options: ["approve", "reject", "override"] };

  it("posts the chosen option with the trimmed reason, disabling every button while pending", async () => {
    let release!: () => void;
    handler = () => new Promise((resolve) => (release = () => resolve(Response.json({ run_id: "r1", status: "running" }))));
    wrap(<ApprovalControl runId="r/1" approval={approval} />);
    expect(screen.getByText("REPO_WRITE")).toBeInTheDocument();
    expect(screen.getByText("node gate-2")).toBeInTheDocument();
    expect(screen.getByText("This step will write to a tracked repository.")).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["approve", "reject", "override"]);
    fireEvent.change(screen.getByPlaceholderText("Reason (optional)"), { target: { value: "  looks right  " } });
    fireEvent.click(screen.getByRole("button", { name: "approve" }));
    await waitFor(() => expect(screen.getAllByRole("button").every((b) => (b as HTMLButtonElement).disabled)).toBe(true));
    const post = asked.find((r) => r.method === "POST")!;
    expect(new URL(post.url).pathname).toBe("/v1/runs/r%2F1/approvals/gate-2");
    expect(await post.json()).toEqual({ decision: "approve", reason: "looks right" });
    release();
    await waitFor(() => expect(screen.getByRole("button", { name: "reject" })).toBeEnabled());
  });

  it("shows a refused decision's problem in place, keeping the reason and the buttons usable", async () => {
    handler = () =>
      new Response(JSON.stringify({ type: "about:blank", title: "Decision not offered", status: 422, detail: "maybe is not one of approve, reject" }), {
        status: 422,
        headers: { "Content-Type": "application/problem+json" },
      });
    wrap(<ApprovalControl runId="r1" approval={approval} />);
    fireEvent.change(screen.getByPlaceholderText("Reason (optional)"), { target: { value: "why" } });
    fireEvent.click(screen.getByRole("button", { name: "override" }));
    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("422 · Decision not offered");
    expect(alert).toHaveTextContent("maybe is not one of approve, reject");
    expect(screen.getByPlaceholderText("Reason (optional)")).toHaveValue("why");
    expect(screen.getByRole("button", { name: "override" })).toBeEnabled();
  });

  it("offers no buttons for an empty option list and no explanation for an unknown risk", () => {
    wrap(<ApprovalControl runId="r1" approval={{ node_id: "n", risk_class: "custom_risk", options: [] }} />);
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    expect(screen.getByText("CUSTOM_RISK")).toBeInTheDocument();
    expect(document.querySelector(".approval__why")).toBeNull();
  });
});

describe("AnsiText", () => {
  it("renders bold red, then plain text, and drops an erase sequence", () => {
    const { container } = render(<AnsiText text={"\u001b[1;31mfail\u001b[0m ok\u001b[2K"} />);
    expect(container.textContent).toBe("fail ok");
    const styled = container.querySelector(".ansi-run") as HTMLElement;
    expect(styled.textContent).toBe("fail");
    expect(styled.style.color).toBe("rgb(187, 0, 0)");
    expect(styled.style.fontWeight).toBe("600");
    expect(container.querySelectorAll(".ansi-run")).toHaveLength(1);
  });
});

describe("tool views", () => {
  it("folds a long result and expands it", () => {
    render(<ToolOutput item={tool({ result: ["1", "2", "3", "4", "5", "6", "7"].join("\n") })} />);
    const toggle = screen.getByRole("button", { name: "… +2 lines (click to expand)" });
    expect(screen.queryByText(/7/)).toBeNull();
    fireEvent.click(toggle);
    expect(screen.getByRole("button", { name: "▾ show less" })).toHaveAttribute("aria-expanded", "true");
    expect(document.querySelector(".tool-output__text")!.textContent).toContain("7");
  });

  it("shows a generic call with its summary, an edit as a diff and a sub-agent that toggles with Ctrl+O", () => {
    const { container, rerender } = render(<ToolCallView item={tool({ name: "Grep", input: { pattern: "TODO" }, isError: true, result: "x" })} live />);
    expect(container.querySelector(".tool-call--grep.tool-call--error")).toHaveTextContent("Grep(TODO)");
    rerender(<ToolCallView item={tool({ name: "Edit", input: { file_path: "/src/a.ts", old_string: "old" } })} live />);
    expect(container.querySelector(".edit-diff__head")).toHaveTextContent("a.ts · edit");
    expect([...container.querySelectorAll(".diff-row__code")].map((c) => c.textContent)).toEqual(["-old", "+ "]);
    rerender(<ToolCallView item={tool({ name: "Task", input: { subagent_type: "head-of-architecture", description: "check drift" }, result: "all good" })} live />);
    const head = screen.getByRole("button", { name: /Head of Architecture/ });
    expect(head).toHaveAttribute("aria-expanded", "false");
    expect(screen.getByText("└ Backgrounded agent (↓ to manage · ctrl+o to expand)")).toBeInTheDocument();
    fireEvent.keyDown(head, { key: "o", ctrlKey: true });
    expect(head).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByText("all good")).toBeInTheDocument();
  });
});

describe("artifact preview", () => {
  it("shows html in a frame sandboxed without scripts, from a local object address", async () => {
    const created: Blob[] = [];
    const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
    URL.createObjectURL = (b: Blob) => (created.push(b), "blob:local/1");
    URL.revokeObjectURL = () => undefined;
    onTestFinished(() => {
      Object.assign(URL, { createObjectURL: original.create, revokeObjectURL: original.revoke });
    });
    handler = () => new Response("<script>parent.pwned = 1</script><p>hi</p>", { headers: { "Content-Type": "application/octet-stream" } });
    wrap(<ArtifactPreview runId="r1" artifact={{ id: "a", kind: "html", label: "Design page", file: "out/design.html", sizeBytes: 10 }} />);
    const frame = (await screen.findByTitle("Design page")) as HTMLIFrameElement;
    expect(frame.tagName).toBe("IFRAME");
    expect(frame.getAttribute("sandbox")).toBe("");
    expect(frame.getAttribute("sandbox")).not.toContain("allow-scripts");
    expect(frame.getAttribute("src")).toBe("blob:local/1");
    expect(created[0]!.type).toBe("text/html");
    expect(new URL(asked[0]!.url).pathname).toBe("/v1/runs/r1/artifacts/out%2Fdesign.html");
    expect(asked[0]!.headers.get("Authorization")).toBe("Bearer tok");
  });

  it.each([
    ["broken json unchanged", { kind: "json", text: '{"a": ' }, '{"a": '],
    ["json pretty-printed", { kind: "json", text: '{"a":1}' }, '{\n  "a": 1\n}'],
    ["ansi text coloured", { kind: "text", text: "\u001b[32mgreen\u001b[0m" }, "green"],
  ] as const)("%s", (_name, fields, shown) => {
    wrap(<ArtifactPreview runId="r1" artifact={{ id: "a", label: "x", sizeBytes: 1, ...fields }} />);
    expect(document.querySelector(".artifact-preview__text")!.textContent).toBe(shown);
  });

  it("reports a failed fetch in place", async () => {
    handler = () => new Response("gone", { status: 404 });
    wrap(<ArtifactPreview runId="r1" artifact={{ id: "a", kind: "markdown", label: "x", file: "x.md", sizeBytes: 1 }} />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not open — open failed: 404");
  });

  it("opens model-written html only inside a script-free page with a no-script frame", () => {
    const page = viewerPage({ id: "a", kind: "html", label: "<b>x</b>", sizeBytes: 1 }, `<script>alert("x")</script>"&`);
    const doc = new DOMParser().parseFromString(page, "text/html");
    expect(doc.querySelectorAll("script")).toHaveLength(0);
    expect(doc.querySelector("meta[http-equiv='Content-Security-Policy']")!.getAttribute("content")).toContain("default-src 'none'");
    const frame = doc.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe("");
    expect(frame.getAttribute("srcdoc")).toBe(`<script>alert("x")</script>"&`);
    expect(doc.title).toBe("<b>x</b>");
  });
});

describe("Open ↗ on an artifact", () => {
  const artifacts = { artifacts: [{ id: "a", kind: "html", label: "Design page", file: "out/design.html", sizeBytes: 10 }] };
  const page = "<script>parent.pwned = 1</script><p>hi</p>";

  function setUp(inHost: boolean) {
    handler = (req) => (new URL(req.url).pathname.endsWith("/artifacts") ? Response.json(artifacts) : new Response(page));
    const created: Blob[] = [];
    const revoked: string[] = [];
    const original = { create: URL.createObjectURL, revoke: URL.revokeObjectURL, open: window.open };
    URL.createObjectURL = (b: Blob) => (created.push(b), `blob:local/${created.length}`);
    URL.revokeObjectURL = (u: string) => void revoked.push(u);
    const opened: unknown[][] = [];
    window.open = (...args: unknown[]) => (opened.push(args), null);
    if (inHost) window.__KESTROW_HOST__ = { invoke: async () => null };
    onTestFinished(() => {
      Object.assign(URL, { createObjectURL: original.create, revokeObjectURL: original.revoke });
      window.open = original.open;
      delete window.__KESTROW_HOST__;
    });
    wrap(<ArtifactsPanel runId="r1" />);
    return { created, revoked, opened };
  }
  // The viewer page is the last object address made (the preview makes its own first).
  const viewerOf = (created: Blob[]) => created.findIndex((b) => b.size > page.length) + 1;

  it("opens a new window without opener in a browser", async () => {
    const { created, opened } = setUp(false);
    fireEvent.click(await screen.findByRole("button", { name: "Open ↗" }));
    await waitFor(() => expect(opened).toHaveLength(1));
    expect(opened[0]).toEqual([`blob:local/${viewerOf(created)}`, "_blank", "noopener"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the viewer page in place in the desktop window, in a frame that runs no script, and releases it on close", async () => {
    const { created, revoked, opened } = setUp(true);
    fireEvent.click(await screen.findByRole("button", { name: "Open ↗" }));
    const dialog = await screen.findByRole("dialog", { name: "Design page" });
    expect(opened).toEqual([]);
    const frame = dialog.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe("");
    const url = `blob:local/${viewerOf(created)}`;
    expect(frame.getAttribute("src")).toBe(url);
    expect(await created[viewerOf(created) - 1]!.text()).toContain("default-src 'none'");

    fireEvent.keyDown(document, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(revoked).toContain(url);

    // Again, closed with its button.
    fireEvent.click(screen.getByRole("button", { name: "Open ↗" }));
    fireEvent.click(within(await screen.findByRole("dialog", { name: "Design page" })).getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(opened).toEqual([]);
  });

  it("says so in place when the file cannot be fetched", async () => {
    setUp(true);
    handler = (req) => (new URL(req.url).pathname.endsWith("/artifacts") ? Response.json(artifacts) : new Response("gone", { status: 404 }));
    fireEvent.click(await screen.findByRole("button", { name: "Open ↗" }));
    expect(await screen.findByText("Could not open the artifact — try again.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("RunCard", () => {
  it.each([
    [{ status: "running", step_done: 2, step_total: 5, project: "core" }, "▶ running", "step 3 of 5 · core", ["done", "done", "active", "empty", "empty"]],
    [{ status: "running", step_done: 5, step_total: 5 }, "▶ running", "step 5 of 5", ["done", "done", "done", "done", "done"]],
    [{ status: "completed_partial", step_done: 1, step_total: 0 }, "completed_partial", "1/0 steps", ["done"]],
    [{ status: "failed", step_done: 0, step_total: 20 }, "failed", "0/20 steps", Array(12).fill("empty")],
  ])("%j", (fields, chip, line, segments) => {
    const { container } = wrap(<RunCard run={{ id: "run-1", flow_title: "", ...fields }} />);
    expect(container.querySelector(".run-card__chip")).toHaveTextContent(chip);
    expect(container.querySelector(".run-card__title")).toHaveTextContent("run-1");
    expect(container.querySelector(".run-card__bottom")).toHaveTextContent(line);
    expect([...container.querySelectorAll(".run-card__seg")].map((s) => s.className.replace("run-card__seg run-card__seg--", ""))).toEqual(segments);
  });
});
