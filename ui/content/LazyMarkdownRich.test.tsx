import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LazyMarkdownRich, preloadRichText, richTextLoaded } from "./index";

// The renderer's module arrives only when the test lets it, so the placeholder is always seen.
const arrival = vi.hoisted(() => {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  return { gate, release: () => release() };
});
vi.mock("./MarkdownRich", async (importOriginal) => {
  await arrival.gate;
  return importOriginal();
});

describe("the lazy rich-text view", () => {
  it("holds an empty place while loading, then draws", async () => {
    const { container } = render(<LazyMarkdownRich text={"# Title\n\n`code`"} className="compact" />);
    expect(richTextLoaded()).toBe(false);
    expect(container.firstElementChild).toHaveAttribute("aria-busy", "true");
    expect(container.firstElementChild).toHaveClass("md-rich", "compact");
    expect(container).toHaveTextContent("");

    await act(async () => {
      arrival.release();
      await preloadRichText();
    });
    expect(await screen.findByRole("heading", { name: "Title" })).toBeInTheDocument();
    expect(container.firstElementChild).not.toHaveAttribute("aria-busy");
    expect(container.firstElementChild).toHaveClass("md-rich", "compact");
    expect(richTextLoaded()).toBe(true);
  }, 60_000);

  it("loads once", async () => {
    expect(preloadRichText()).toBe(preloadRichText());
    await preloadRichText();
  });
});
