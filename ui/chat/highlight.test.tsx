import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { HIGHLIGHT_LIMIT, highlightText } from "./highlight";

describe("highlightText", () => {
  it("colours a text in a rare language once its grammar has loaded", async () => {
    const nodes = await highlightText("program p\n  integer :: i\nend program p", "f90");
    const { container } = render(<pre>{nodes}</pre>);
    expect(container.querySelector(".hljs-keyword")).not.toBeNull();
    expect(container).toHaveTextContent("integer :: i");
  });

  it.each([
    ["a language no grammar has", "let x = 1", "zzlang"],
    ["a text over the limit", "x".repeat(HIGHLIGHT_LIMIT + 1), "go"],
  ])("leaves %s plain", async (_, text, language) => {
    expect(await highlightText(text, language)).toBeNull();
  });
});
