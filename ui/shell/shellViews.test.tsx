import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ErrorBoundary } from "./ErrorBoundary";
import { trapFocus } from "./trapFocus";
import { RELOAD_FLAG } from "./staleAssets";

afterEach(cleanup);
beforeEach(() => sessionStorage.clear());

function Boom({ error }: { error: Error | null }) {
  if (error) throw error;
  return <p>fine</p>;
}

describe("ErrorBoundary", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  it("shows the card, retries on demand and clears when the reset key changes", () => {
    const { rerender } = render(
      <ErrorBoundary resetKey="a">
        <Boom error={new Error("bad data")} />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Something broke on this screen" })).toBeInTheDocument();
    expect(screen.getByText("bad data")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("bad data")).toBeInTheDocument();
    rerender(
      <ErrorBoundary resetKey="b">
        <Boom error={null} />
      </ErrorBoundary>,
    );
    expect(screen.getByText("fine")).toBeInTheDocument();
  });

  it("says it inline when asked", () => {
    render(
      <ErrorBoundary inline>
        <Boom error={new Error("no chart")} />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to render this block: no chart");
  });

  it("shows the card once the one reload for stale assets was spent", () => {
    sessionStorage.setItem(RELOAD_FLAG, "1");
    render(
      <ErrorBoundary>
        <Boom error={new TypeError("Failed to fetch dynamically imported module: /assets/x.js")} />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Something broke on this screen" })).toBeInTheDocument();
  });
});

describe("trapFocus", () => {
  function dialog() {
    render(
      <>
        <button>outside</button>
        <div data-testid="dialog">
          <button>first</button>
          <button disabled>off</button>
          <input aria-label="middle" />
          <span tabIndex={-1}>skip</span>
          <a href="/x">last</a>
        </div>
      </>,
    );
    return screen.getByTestId("dialog");
  }
  const tab = (shift = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", shiftKey: shift });

  it("cycles Tab and Shift+Tab inside the dialog and gives the focus back", () => {
    const el = dialog();
    const outside = screen.getByRole("button", { name: "outside" });
    outside.focus();
    const release = trapFocus(el);
    expect(el).toHaveFocus();
    tab();
    expect(screen.getByRole("button", { name: "first" })).toHaveFocus();
    tab();
    expect(screen.getByLabelText("middle")).toHaveFocus();
    tab();
    expect(screen.getByRole("link", { name: "last" })).toHaveFocus();
    tab();
    expect(screen.getByRole("button", { name: "first" })).toHaveFocus();
    tab(true);
    expect(screen.getByRole("link", { name: "last" })).toHaveFocus();
    release();
    expect(outside).toHaveFocus();
  });

  it("on the narrow layout does not hand the focus back to a text field", () => {
    const el = dialog();
    const field = document.createElement("input");
    document.body.appendChild(field);
    field.focus();
    const release = trapFocus(el, { narrow: true });
    release();
    expect(field).not.toHaveFocus();
    field.remove();
  });
});
