import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { createRef } from "react";
import type { ProjectSummary } from "../../org/projects/records";
import { CloseProgressBlock } from "./CloseProgressBlock";
import { DiscardDialog } from "./DiscardDialog";
import { NewSessionPicker, type ProjectsState } from "./NewSessionPicker";
import { TabMenu } from "./TabMenu";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const api: ProjectSummary = {
  key: "api",
  name: "Payments API",
  kind: "code",
  epics: [
    { id: "EP-old", status: "parked" },
    { id: "EP-live", status: "in-flight" },
  ],
};

function picker(overrides: { projects?: ProjectsState; sessions?: object[] } = {}) {
  const anchor = createRef<HTMLButtonElement>();
  const calls = {
    resume: vi.fn(async (_s: object) => {}),
    discard: vi.fn(),
    createEpic: vi.fn(async (_p: ProjectSummary, _title: string, slug: string) => slug.toUpperCase()),
    createSession: vi.fn(async (_r: object) => {}),
    close: vi.fn(),
  };
  render(
    <>
      <button ref={anchor}>+</button>
      <p>elsewhere</p>
      <NewSessionPicker
        anchor={anchor}
        sessions={overrides.sessions ?? [{ slug: "fix-login", branch: "ws/fix-login", status: "dormant" }]}
        openSlugs={new Set()}
        projects={overrides.projects ?? { projects: [api], loading: false, error: null }}
        onResume={calls.resume}
        onDiscard={calls.discard}
        onCreateEpic={calls.createEpic}
        onCreateSession={calls.createSession}
        onClose={calls.close}
      />
    </>,
  );
  return calls;
}
const search = () => screen.getByRole("textbox");
const row = (name: RegExp | string) => screen.getByRole("button", { name });

describe("the new-session picker", () => {
  it("goes project → epic in status order → feature, and starts the session", async () => {
    const calls = picker();
    expect(screen.getByText("step 1 of 3")).toBeInTheDocument();
    fireEvent.click(row(/Payments API/));
    expect(search()).toHaveAttribute("placeholder", "search epics · type a new one…");
    expect(screen.getAllByRole("button", { name: /^EP-/ }).map((b) => b.textContent)).toEqual(["EP-livePayments API", "EP-oldPayments API"]);
    fireEvent.click(row(/^EP-live/));
    expect(search()).toHaveValue("ep-live");
    expect(screen.getByText("new worktree · on EP-live")).toBeInTheDocument();
    fireEvent.change(search(), { target: { value: "New Cart" } });
    fireEvent.keyDown(search(), { key: "Enter" });
    await act(async () => {});
    expect(calls.createSession).toHaveBeenCalledWith({ slug: "new-cart", project: "api", epic: "EP-live" });
  });

  it("creates an epic from the typed title, but not when the text names an existing one in any case", async () => {
    const calls = picker();
    fireEvent.click(row(/Payments API/));
    fireEvent.change(search(), { target: { value: "ep-OLD" } });
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(calls.createEpic).not.toHaveBeenCalled();
    expect(screen.getByText("new worktree · on EP-old")).toBeInTheDocument();
    // The epic's crumb goes back to the epic step.
    fireEvent.click(within(screen.getByRole("navigation", { name: "Steps" })).getByRole("button", { name: "EP-old" }));
    expect(screen.getByText("step 2 of 3")).toBeInTheDocument();
    fireEvent.change(search(), { target: { value: " Faster refunds " } });
    expect(row(/New epic “Faster refunds”/)).toBeEnabled();
    fireEvent.keyDown(search(), { key: "Enter" });
    await act(async () => {});
    expect(calls.createEpic).toHaveBeenCalledWith(api, "Faster refunds", "faster-refunds");
    expect(screen.getByText("new worktree · on FASTER-REFUNDS")).toBeInTheDocument();
  });

  it("shows the provisioning line with the seconds while the session is made, and a failure in place", async () => {
    vi.useFakeTimers();
    const calls = picker();
    let fail!: (e: Error) => void;
    calls.createSession.mockImplementation(() => new Promise((_resolve, reject) => (fail = reject)));
    fireEvent.click(row(/Payments API/));
    fireEvent.click(row(/^EP-live/));
    fireEvent.keyDown(search(), { key: "Enter" });
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.getByText(/^provisioning — cloning the primary repo; warm repos hydrate in the background… 2s$/)).toBeInTheDocument();
    await act(async () => fail(new Error("no machine is online")));
    expect(screen.getByRole("alert")).toHaveTextContent("no machine is online");
    expect(screen.getByText("new worktree · on EP-live")).toBeInTheDocument();
  });

  it("resumes a session, offers its discard, and says how the projects stand", async () => {
    const calls = picker({ projects: { projects: [], loading: true, error: null } });
    expect(screen.getByText("loading projects…")).toBeInTheDocument();
    fireEvent.click(row(/^fix-login/));
    await act(async () => {});
    expect(calls.resume).toHaveBeenCalledWith({ slug: "fix-login", branch: "ws/fix-login", status: "dormant" });
    fireEvent.click(screen.getByTitle("discard this session — asks first"));
    expect(calls.close).toHaveBeenCalled();
    expect(calls.discard).toHaveBeenCalledWith("fix-login");
  });

  it("closes on Escape and on a press outside, not on its anchor", () => {
    const calls = picker({ projects: { projects: [], loading: false, error: "projects unavailable" } });
    expect(screen.getByText("projects unavailable")).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByRole("button", { name: "+" }));
    expect(calls.close).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByText("elsewhere"));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(calls.close).toHaveBeenCalledTimes(2);
  });
});

describe("the discard dialog", () => {
  it("shows a refusal and forces the second time", async () => {
    const onDiscard = vi.fn().mockRejectedValueOnce(new Error("worktree has unpushed commits")).mockResolvedValueOnce(undefined);
    render(<DiscardDialog slug="fix-login" onClose={vi.fn()} onCloseInstead={vi.fn()} onDiscard={onDiscard} />);
    expect(screen.getByRole("dialog", { name: "Discard fix-login?" })).toBeInTheDocument();
    fireEvent.click(row("Discard"));
    await act(async () => {});
    expect(screen.getByRole("alert")).toHaveTextContent("worktree has unpushed commits");
    fireEvent.click(row("Discard anyway"));
    await act(async () => {});
    expect(onDiscard.mock.calls).toEqual([[false], [true]]);
  });

  it("says the service refused when it gave no reason", async () => {
    render(<DiscardDialog slug="a" onClose={vi.fn()} onCloseInstead={vi.fn()} onDiscard={() => Promise.reject(new Error(""))} />);
    fireEvent.click(row("Discard"));
    await act(async () => {});
    expect(screen.getByRole("alert")).toHaveTextContent("the server refused the discard");
  });
});

describe("the tab menu", () => {
  it("offers the three actions, and only detach and discard while a close runs", () => {
    const props = { slug: "fix-login", at: { x: 10, y: 10 }, onCloseFinish: vi.fn(), onDetach: vi.fn(), onDiscard: vi.fn(), onDismiss: vi.fn() };
    const { rerender } = render(<TabMenu {...props} closing={false} />);
    expect(screen.getByRole("menuitem", { name: /Close & finish/ })).toHaveFocus();
    fireEvent.click(screen.getByRole("menuitem", { name: /Detach/ }));
    expect(props.onDismiss).toHaveBeenCalled();
    expect(props.onDetach).toHaveBeenCalled();
    rerender(<TabMenu {...props} closing />);
    expect(screen.getByRole("menuitem", { name: /Finishing…/ })).toBeDisabled();
  });
});

describe("the close progress block", () => {
  it("cancels a close, and says so in its own words when that fails", async () => {
    const onCancel = vi.fn().mockRejectedValue(new Error(""));
    render(<CloseProgressBlock record={{ close_state: "finishing_turn" }} onRetry={vi.fn()} onCancel={onCancel} onDiscard={vi.fn()} />);
    expect(screen.getByRole("status")).toHaveTextContent("✽ Closing & finishing");
    expect(screen.getAllByRole("listitem").map((li) => li.dataset.state)).toEqual(["active", "pending", "pending", "pending", "pending"]);
    fireEvent.click(row("Cancel close"));
    await act(async () => {});
    expect(screen.getByRole("alert")).toHaveTextContent("could not cancel the close");
  });

  it("offers retry and discard when stopped", async () => {
    let finish!: () => void;
    const onRetry = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const onDiscard = vi.fn();
    render(<CloseProgressBlock record={{ close_state: "error", close_meta: { failed_step: "committing" } }} onRetry={onRetry} onCancel={vi.fn()} onDiscard={onDiscard} />);
    expect(screen.getByRole("status")).toHaveTextContent(/^Close stopped — nothing was deleted$/);
    fireEvent.click(row("Retry"));
    expect(row("retrying…")).toBeDisabled();
    await act(async () => finish());
    fireEvent.click(row("Discard…"));
    expect(onDiscard).toHaveBeenCalled();
  });
});
