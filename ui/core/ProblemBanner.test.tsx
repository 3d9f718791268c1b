import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ProblemBanner, bannerText } from "./ProblemBanner";
import { ProblemError } from "./problem";

const pe = (doc: object, status: number, retry: number | null = null) =>
  new ProblemError({ type: "t", title: "Bad", status, ...doc } as never, status, retry);

describe("bannerText", () => {
  it.each([
    ["a problem", pe({ detail: "Name is taken." }, 409), { heading: "409 · Bad", body: "Name is taken.", rateLimit: null }],
    ["a network error", new TypeError("Failed to fetch"), { heading: "Something went wrong", body: "Failed to fetch" }],
    ["a thrown text", "weird", { heading: "Something went wrong", body: "Unexpected error" }],
    ["a rate limit with seconds", pe({}, 429, 12), { heading: "429 · Bad", body: "", rateLimit: "Rate limited — retry in 12s." }],
    ["a rate limit without seconds", pe({}, 429, 0), { rateLimit: "Rate limited — slow down and retry shortly." }],
    ["a list-valued detail", pe({ detail: [{ a: 1 }] }, 400), { body: "" }],
    [
      "field errors",
      pe({ errors: [{ loc: ["body", "email"], msg: "is required" }, { loc: ["body", "tags", 2], msg: "too long" }] }, 422),
      { fieldErrors: ["body.email: is required", "body.tags.2: too long"] },
    ],
  ])("%s", (_n, error, expected) => {
    expect(bannerText(error)).toMatchObject(expected);
  });
});

describe("ProblemBanner", () => {
  afterEach(cleanup);

  it("shows nothing without an error", () => {
    const { container } = render(<ProblemBanner error={null} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("is announced as an alert and offers a retry", async () => {
    const retry = vi.fn();
    render(<ProblemBanner error={pe({ detail: "Try later." }, 503)} onRetry={retry} />);
    expect(screen.getByRole("alert")).toHaveTextContent("503 · Bad");
    await userEvent.click(screen.getByRole("button", { name: "retry" }));
    expect(retry).toHaveBeenCalledOnce();
  });
});
