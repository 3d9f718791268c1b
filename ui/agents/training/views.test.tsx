import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { signedInService } from "../../runs/testing/signedInService";
import { attemptFor } from "./attempt";
import { ForgeIntake } from "./ForgeIntake";
import { TrainingView } from "./TrainingView";

type Handler = (req: Request) => Response | Promise<Response>;
let handler: Handler;
const asked = signedInService((req) => handler(req));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function wrap(node: ReactNode) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <MemoryRouter>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
}

const agent = {
  id: "qa-backend",
  version: "2.0.0",
  knowledge_domains: [
    { name: "testing", file_count: 18 },
    { name: "api-design", file_count: 5 },
  ],
  prompt: { path: "/srv/agents/qa-backend/prompt.md", rel_path: "agents/qa-backend/prompt.md" },
  prompt_history: [{ sha: "abc1234", subject: "Tighten the API rules", date: "2026-12-01T10:00:00Z", author: "sir", is_head: true }],
  changelog: "# Changelog\n## 2.0.0\n- one\n## 1.1.0\n##x\n## 1.0.0\n",
};
const seeded = { round_id: "tr_1", status: "MERGED", created_at: "2026-12-02T16:40:00Z", guidance: "" , topic: "api" };
const problem = (status: number) =>
  Response.json({ type: "about:blank", title: "Gateway Timeout", status, detail: "The proposal timed out." }, { status, headers: { "Content-Type": "application/problem+json" } });

describe("attempts", () => {
  it.each([
    ["no pending attempt", null, "b", "new"],
    ["a retry of the same body", { body: "b", key: "old" }, "b", "old"],
    ["another body", { body: "a", key: "old" }, "b", "new"],
  ])("%s", (_name, pending, body, key) => {
    expect(attemptFor(pending, body, () => "new")).toEqual({ body, key });
  });
});

describe("TrainingView", () => {
  it("retries a timed-out proposal under the same key, keeps the guidance and lists the round once", async () => {
    let posts = 0;
    const rounds = [seeded];
    handler = async (req) => {
      const path = new URL(req.url).pathname;
      if (path === "/v1/agents/qa-backend") return Response.json(agent);
      if (req.method === "GET") return Response.json({ training_rounds: rounds });
      posts += 1;
      if (posts === 1) return problem(504);
      const created = { round_id: "tr_new", status: "PROPOSED", created_at: "2026-12-15T11:00:00Z", guidance: 'say "no"' };
      return Response.json(created, { status: 201 });
    };
    wrap(<TrainingView agentId="qa-backend" />);
    expect(await screen.findByText("topic: api")).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Training · QA Backend");
    const figures = [...document.querySelectorAll(".tv__figure dd:not(.tv__muted)")].map((d) => d.textContent);
    expect(figures).toEqual(["2", "23", "1", "3"]);

    fireEvent.change(screen.getByLabelText("Training guidance"), { target: { value: '  say "no"  ' } });
    expect(screen.getByTestId("train-command")).toHaveTextContent('/train qa-backend "say \\"no\\""');
    fireEvent.click(screen.getByRole("button", { name: "Run training pass" }));
    expect(await screen.findByText("The proposal timed out.")).toBeInTheDocument();
    expect(screen.getByLabelText("Training guidance")).toHaveValue('  say "no"  ');

    fireEvent.click(screen.getByRole("button", { name: "retry" }));
    expect(await screen.findByText('say "no"')).toBeInTheDocument();
    const postsSent = asked.filter((r) => r.method === "POST");
    expect(postsSent).toHaveLength(2);
    const keys = postsSent.map((r) => r.headers.get("Idempotency-Key"));
    expect(keys[0]).toBeTruthy();
    expect(keys[1]).toBe(keys[0]);
    expect(await postsSent[1].json()).toEqual({ guidance: 'say "no"' });

    // The list now holds the round too: it is shown once.
    rounds.unshift({ round_id: "tr_new", status: "PROPOSED", created_at: "2026-12-15T11:00:00Z", guidance: 'say "no"', topic: undefined as unknown as string });
    await waitFor(() => expect(screen.getAllByText("tr_new")).toHaveLength(1));

    // A new proposal afterwards is a new key.
    fireEvent.click(screen.getByRole("button", { name: "Run training pass" }));
    await waitFor(() => expect(asked.filter((r) => r.method === "POST")).toHaveLength(3));
    expect(asked.filter((r) => r.method === "POST")[2].headers.get("Idempotency-Key")).not.toBe(keys[0]);
  });

  it("posts a blank guidance and shows the placeholder command and empty states", async () => {
    handler = async (req) => {
      if (new URL(req.url).pathname === "/v1/agents/lone") return Response.json({ id: "lone" });
      if (req.method === "GET") return Response.json({ training_rounds: [] });
      return Response.json({ round_id: "tr_b", status: "PROPOSED", created_at: "2026-12-15T11:00:00Z", guidance: "" }, { status: 201 });
    };
    wrap(<TrainingView agentId="lone" />);
    expect(await screen.findByText("No training rounds yet. Run a pass above to propose the first one.")).toBeInTheDocument();
    expect(screen.getByTestId("train-command")).toHaveTextContent('/train lone "<what it should learn>"');
    expect(screen.getByText("No knowledge domains indexed yet.")).toBeInTheDocument();
    expect(screen.getByText("Not version-controlled in the Halcyr repo.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Run training pass" }));
    expect(await screen.findByText("learn from signals only")).toBeInTheDocument();
    expect(await asked.find((r) => r.method === "POST")!.json()).toEqual({ guidance: "" });
  });

  it("shows a failed agent read with a retry", async () => {
    handler = () => problem(500);
    wrap(<TrainingView agentId="x" />);
    expect(await screen.findByRole("button", { name: "retry" })).toBeInTheDocument();
  });
});

describe("ForgeIntake", () => {
  it("composes the command, needs a real slug and a description, and copies", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    wrap(<ForgeIntake />);
    const begin = screen.getByRole("button", { name: "Begin forge" });
    expect(screen.getByTestId("forge-command")).toHaveTextContent('/forge <agent-name> "<domain · what it owns · what it must not touch>" --perm READ_ONLY');
    fireEvent.change(screen.getByLabelText("Agent name"), { target: { value: "F" } });
    fireEvent.change(screen.getByLabelText("Agent description"), { target: { value: "Owns the UI" } });
    expect(begin).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Agent name"), { target: { value: "  Frontend Architect!!! " } });
    expect(screen.getByTestId("forge-slug")).toHaveTextContent("id: frontend-architect");
    fireEvent.click(screen.getByRole("radio", { name: /PROPOSE_AND_PAIR/ }));
    expect(begin).toBeEnabled();
    fireEvent.click(begin);
    await waitFor(() => expect(begin).toHaveTextContent("Copied /forge"));
    expect(writeText).toHaveBeenCalledWith('/forge frontend-architect "Owns the UI" --perm PROPOSE_AND_PAIR');
  });

  it("says in place when the clipboard refuses", async () => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: async () => Promise.reject(new Error("denied")) }, configurable: true });
    wrap(<ForgeIntake />);
    fireEvent.change(screen.getByLabelText("Agent name"), { target: { value: "ab" } });
    fireEvent.change(screen.getByLabelText("Agent description"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Begin forge" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("The clipboard refused the command");
    expect(within(document.body).getByRole("button", { name: "Begin forge" })).toBeInTheDocument();
  });
});
