import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { signedInService } from "../testing/signedInService";
import TaskScreen from "./TaskScreen";

let routes: Record<string, () => Response>;
const asked = signedInService((req) => {
  const answer = routes[`${req.method} ${new URL(req.url).pathname}`];
  return answer ? answer() : Response.json({ title: "Not Found", status: 404 }, { status: 404 });
});
afterEach(() => cleanup());

const gathered = { ref: "g1", kind: "doc", title: "docs/login.md", locator: "docs/login.md", content: "", tokens: 1, score: { raw: 1, normalized: 1 }, produced_by: "docs" };

function Where() {
  const l = useLocation();
  return <span data-testid="where">{l.pathname + l.search}</span>;
}

function open() {
  routes = {
    "GET /v1/projects": () => Response.json({ projects: [{ key: "core", name: "Halcyr Core", kind: "product" }], degraded: false }),
    "GET /v1/flows": () => Response.json({ flows: [{ flow_id: "f 1", title: "Release notes", graph: { nodes: [{ type: "action" }, { type: "action" }, { type: "task" }] } }] }),
    "POST /v1/gather": () => Response.json({ ok: true, items: [gathered] }),
  };
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <MemoryRouter initialEntries={["/tasks/new?project=core&epic=EP-1"]}>
        <Routes>
          <Route path="/tasks/new" element={<TaskScreen />} />
          <Route path="/flow" element={<p>flow</p>} />
        </Routes>
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const brief = () => screen.getByRole("textbox", { name: "Task brief" });

describe("TaskScreen", () => {
  it("keeps the main button off for a blank brief and shows the scope", async () => {
    open();
    expect(await screen.findByText("Halcyr Core")).toBeInTheDocument();
    fireEvent.change(brief(), { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Build & run →" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Auto-gather" })).toBeDisabled();
  });

  it("attaches files before the list and replaces everything on Auto-gather", async () => {
    open();
    fireEvent.change(brief(), { target: { value: "fix login" } });
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    const files = [new File(["a"], "notes.md"), new File(["b"], "notes.md")];
    fireEvent.change(input, { target: { files } });
    const chips = await screen.findAllByRole("button", { name: "Remove notes.md" });
    expect(chips).toHaveLength(2);
    fireEvent.click(chips[0]);
    expect(screen.getAllByRole("button", { name: "Remove notes.md" })).toHaveLength(1);

    fireEvent.click(screen.getByRole("button", { name: "Auto-gather" }));
    expect(await screen.findByRole("button", { name: "Remove docs/login.md" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Remove notes.md" })).not.toBeInTheDocument();
    const sent = asked.find((r) => r.method === "POST");
    expect(await sent!.json()).toEqual({ task: "fix login", epic: "EP-1", project: "core" });
  });

  it("runs a chosen flow without a brief on the flow screen", async () => {
    open();
    fireEvent.click(screen.getByRole("button", { name: /Run on/ }));
    const menu = screen.getByRole("listbox", { name: "Flows" });
    fireEvent.click(await within(menu).findByRole("option", { name: /Release notes 2 stages/ }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Run on flow →" }));
    expect(await screen.findByRole("dialog", { name: "Loading “Release notes”…" })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/flow?flow=f%201&project=core&epic=EP-1"), { timeout: 3000 });
  });
});
