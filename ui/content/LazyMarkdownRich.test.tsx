import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { LazyMarkdownRich, preloadRichText, richTextLoaded } from "./index";

describe("the lazy rich-text view", () => {
  it("holds an empty place while loading, then draws", async () => {
    const { container } = render(<LazyMarkdownRich text={"# Title\n\n`code`"} className="compact" />);
    if (!richTextLoaded()) {
      expect(container.firstElementChild).toHaveAttribute("aria-busy", "true");
      expect(container).toHaveTextContent("");
    }
    expect(await screen.findByRole("heading", { name: "Title" })).toBeInTheDocument();
    expect(container.firstElementChild).toHaveClass("md-rich", "compact");
    expect(richTextLoaded()).toBe(true);
  });

  it("loads once", async () => {
    expect(preloadRichText()).toBe(preloadRichText());
    await preloadRichText();
  });
});
