import { describe, expect, it } from "vitest";
import { looksLikeMath, normaliseMath } from "./math-normalise";

describe("normaliseMath", () => {
  it.each([
    ["prices stay text", "Costs were $5 and $10", "Costs were $5 and $10"],
    ["a superscript is math", "so $x^2$ grows", "so $$x^2$$ grows"],
    ["a one-letter name is math", "energy $E$ here", "energy $$E$$ here"],
    ["a name and a number", "with $n = 3$ items", "with $$n = 3$$ items"],
    ["a pair of numbers", "the point $(1, 2)$ lies", "the point $$(1, 2)$$ lies"],
    ["a price range followed by math", "from $5 to $x^2$ later", "from $5 to $$x^2$$ later"],
    ["a word is not math", "the $total$ sum", "the $total$ sum"],
    ["an escaped dollar is text", "pay \\$x$ now", "pay \\$x$ now"],
    ["\\( \\) becomes inline $$", "so \\( a + b \\) holds", "so $$a + b$$ holds"],
    ["\\[ \\] becomes a display block", "see \\[ x \\] now", "see \n\n$$\nx\n$$\n\n now"],
    ["\\[ over three lines", "\\[\n x \n\\]", "\n\n$$\nx\n$$\n\n"],
    ["a line of formulas joins into one display block", "$$a+b$$, $c^2$", "\n$$\na+b \\qquad c^2\n$$\n"],
    ["a line with one \\( \\) formula", "  \\(x\\)  ", "\n$$\nx\n$$\n"],
    ["a formula with text beside it stays inline", "$$a$$ is it", "$$a$$ is it"],
    ["$ with a space after it is not a formula line", "$ 5 $", "$ 5 $"],
  ])("%s", (_, input, output) => {
    expect(normaliseMath(input)).toBe(output);
  });

  it.each([
    ["fenced blocks", "```tex\n\\(a\\) $x^2$\n\\[b\\]\n```"],
    ["inline code spans", "run `\\(a\\)` and ``$x^2$`` and `\\[b\\]`"],
    ["indented code after a blank line", "text\n\n    \\(a\\) and \\[b\\] and $x^2$\n    $y_1$"],
  ])("leaves %s alone", (_, input) => {
    expect(normaliseMath(input)).toBe(input);
  });

  it("rewrites list continuations, which are not code", () => {
    expect(normaliseMath("- item\n\n    see \\(a\\)")).toBe("- item\n\n    see $$a$$");
  });

  it("rewrites around a code span on the same line", () => {
    expect(normaliseMath("`\\(a\\)` then \\(b\\)")).toBe("`\\(a\\)` then $$b$$");
  });

  it("treats an unclosed backtick as text", () => {
    expect(normaliseMath("a ` then \\(b\\)")).toBe("a ` then $$b$$");
  });
});

describe("looksLikeMath", () => {
  it.each([
    ["x^2", true], ["a_1", true], ["\\alpha", true], ["{x}", true],
    ["E", true], ["abcd", true], ["x12", true], ["abcde", false],
    ["x = 3", true], ["v=-2.5", true], ["(3, 4)", true], ["( -1 , 2.5 )", true],
    ["5 and ", false], ["10", false], ["", false], ["a b", false],
  ])("%j → %s", (content, expected) => {
    expect(looksLikeMath(content)).toBe(expected);
  });
});
