import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryView, type QueryFaces } from "./QueryView";
import { ProblemError } from "./problem";

afterEach(cleanup);

const faces = (over: Partial<QueryFaces<string>>): QueryFaces<string> => ({
  isPending: false,
  isError: false,
  data: undefined,
  error: null,
  refetch: vi.fn(),
  ...over,
});

const show = (query: QueryFaces<string>) =>
  render(
    <QueryView query={query} loading="Reading vault…" className="state">
      {(data) => <p>data: {data}</p>}
    </QueryView>,
  );

describe("QueryView", () => {
  it("says it is loading while the read is on its way, with a status role", () => {
    show(faces({ isPending: true }));
    expect(screen.getByRole("status")).toHaveTextContent("Reading vault…");
    expect(screen.queryByText(/^data:/)).toBeNull();
  });

  it("shows the problem of a failed read, and its retry reads again", async () => {
    const query = faces({ isError: true, error: new ProblemError({ type: "t", title: "Unavailable", status: 503 } as never, 503, null) });
    show(query);
    expect(screen.getByText("503 · Unavailable")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /retry/i }));
    expect(query.refetch).toHaveBeenCalledTimes(1);
    expect(screen.queryByText(/^data:/)).toBeNull();
  });

  it("hands the data to its children once it is there, even an empty text", () => {
    show(faces({ data: "" }));
    expect(screen.getByText("data:")).toBeInTheDocument();
    expect(screen.queryByRole("status")).toBeNull();
  });
});
