import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerFenceHandoff, resetFenceHandoff, type DiagramReady } from "./fence-handoff";
import { grammarLoaded } from "./highlighter";
import { MarkdownRich } from "./MarkdownRich";
import { RARE_GRAMMARS } from "./rare-grammars";

const draw = (text: string, className?: string) => render(<MarkdownRich text={text} className={className} />).container;

afterEach(() => {
  cleanup();
  resetFenceHandoff();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("sanitising model-written HTML", () => {
  it.each([
    ["a script", "<script>alert(1)</script>hello", "script"],
    ["an event handler", '<b onclick="alert(1)">bold</b> <img src="/x.png" onerror="alert(1)">', "[onclick],[onerror]"],
    ["a style element's rules as markup", "<style>body{}</style>text", "style"],
    ["an iframe", '<iframe src="https://evil.example"></iframe>', "iframe"],
  ])("drops %s", (_, text, selector) => {
    const container = draw(text);
    expect(container.querySelector(selector)).toBeNull();
    expect(container.innerHTML).not.toMatch(/alert\(1\)<\/script>|onclick|onerror/);
  });

  it("turns any input into a disabled checkbox", () => {
    const input = draw('<input type="text" value="x">').querySelector("input")!;
    expect(input).toHaveAttribute("type", "checkbox");
    expect(input).toBeDisabled();
  });

  it("keeps allowed elements and the text of removed ones", () => {
    const container = draw("Press <kbd>Enter</kbd>, <u>under</u> and <marquee>moving</marquee>.");
    expect(container.querySelector("kbd")).toHaveTextContent("Enter");
    expect(container.querySelector("u")).toHaveTextContent("under");
    expect(container.querySelector("marquee")).toBeNull();
    expect(container).toHaveTextContent("moving");
  });

  it.each([
    ["a Markdown link", "[click](javascript:alert(1))"],
    ["an HTML link", '<a href="javascript:alert(1)">click</a>'],
    ["an entity-encoded scheme", '<a href="jav&#x61;script:alert(1)">click</a>'],
    ["a protocol-relative address", "[click](//evil.example/x)"],
    ["a backslash address", '<a href="/\\evil.example/x">click</a>'],
    ["a data address", "[click](data:text/html;base64,PHNjcmlwdD4=)"],
  ])("empties %s", (_, text) => {
    const container = draw(text);
    const a = container.querySelector("a")!;
    expect(a).toHaveTextContent("click");
    expect(a.hasAttribute("href")).toBe(false);
  });

  it("prefixes ids and names", () => {
    const container = draw('<span id="x" name="y">t</span>');
    const span = container.querySelector("span#user-content-x")!;
    expect(span).not.toBeNull();
    expect(span.getAttribute("name")).toBe("user-content-y");
  });

  it("keeps task lists as disabled checkboxes", () => {
    const container = draw("- [x] done\n- [ ] open");
    const boxes = container.querySelectorAll("input");
    expect(boxes).toHaveLength(2);
    boxes.forEach((box) => expect(box).toBeDisabled());
    expect(boxes[0]).toBeChecked();
  });
});

describe("text rules in the drawn view", () => {
  it("draws nothing for a reply that is only a payload", () => {
    expect(draw('{"goal": "ship", "plan": {"steps": []}}').innerHTML).toBe("");
  });

  it("draws the prose around a payload as two parts", () => {
    const container = draw('Before it.\n{"artifacts": [{"name": "a"}]}\nAfter it.');
    expect([...container.querySelectorAll("p")].map((p) => p.textContent)).toEqual(["Before it.", "After it."]);
    expect(container).not.toHaveTextContent("artifacts");
  });

  it("drops a fence holding a payload but keeps ordinary JSON", () => {
    const container = draw('```json\n{"decisions": []}\n```\n\n```json\n{"name": "x"}\n```');
    expect(container.querySelectorAll(".md-fence")).toHaveLength(1);
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("json");
    expect(container.querySelector("pre")).toHaveTextContent('{"name": "x"}');
  });

  it("keeps prices as text and typesets math", () => {
    const container = draw("Costs were $5 and $10; $x^2$ and $E$ are math.");
    expect(container).toHaveTextContent("Costs were $5 and $10");
    expect(container.querySelectorAll(".md-math .katex")).toHaveLength(2);
  });

  it("joins a line of formulas into one display block", () => {
    const container = draw("$$a+b$$, $c^2$");
    expect(container.querySelectorAll(".md-formula")).toHaveLength(1);
    expect(container.querySelector(".md-formula-source code")).toHaveTextContent("a+b \\qquad c^2");
  });

  it("draws \\[ … \\] over three lines as display math", () => {
    const container = draw("Then\n\\[\n x + 1\n\\]\ndone");
    expect(container.querySelector(".md-formula .katex-display")).not.toBeNull();
    expect(container.querySelector(".md-formula-source code")).toHaveTextContent("x + 1");
  });

  it("shows inline math that fails as code and a failing display formula as a math fence", () => {
    const container = draw("bad $$\\frac{$$ inline\n\n$$\n\\begin{nothing}\n$$");
    expect(container.querySelector("code.math-inline")).toHaveTextContent("\\frac{");
    expect(container.querySelector(".md-formula")).toBeNull();
    expect(container.querySelector(".md-fence .md-bar-label")).toHaveTextContent("math");
  });

  it("leaves \\( … \\) in inline and indented code alone", () => {
    const container = draw("Write `\\(x\\)` here.\n\n    \\[y\\]");
    expect(container.querySelector("p code")).toHaveTextContent("\\(x\\)");
    expect(container.querySelector("pre")).toHaveTextContent("\\[y\\]");
    expect(container.querySelector(".katex")).toBeNull();
  });

  it("draws a table written on one line", () => {
    const container = draw("| name | time | |---|---| | a | 12 ms | | b | 30 ms | | c | 7 ms |");
    expect(container.querySelectorAll("tbody tr")).toHaveLength(3);
    expect(container.querySelector("tbody td.num-max")).toHaveTextContent("30 ms");
  });

  it("marks numeric columns and their maximum, skipping empty cells", () => {
    const container = draw("| name | time |\n|---|---|\n| a | 12 ms |\n| b | 30 ms |\n| c | |");
    const cells = [...container.querySelectorAll("tbody td:nth-child(2)")];
    expect(container.querySelector(".md-table-scroll > table")).not.toBeNull();
    expect(cells.map((c) => c.className)).toEqual(["num", "num num-max", "num"]);
    expect(container.querySelector("thead th:nth-child(2)")).toHaveClass("num");
    expect(container.querySelector("thead th:nth-child(1)")).not.toHaveClass("num");
  });

  it("does not mark a column of numbers and words", () => {
    const container = draw("| v |\n|---|\n| 12 |\n| n/a |");
    expect(container.querySelector(".num")).toBeNull();
  });

  it("turns status emoji into glyphs outside code only", () => {
    const container = draw("✅ done and `✅` 🚀");
    const glyph = container.querySelector(".md-glyph")!;
    expect(glyph).toHaveTextContent("✓");
    expect(glyph).toHaveClass("md-glyph--ok");
    expect(container.querySelector("code")).toHaveTextContent("✅");
    expect(container.querySelector(".md-pict")).toHaveTextContent("🚀");
  });

  it("adds the extra style class", () => {
    expect(draw("hi", "compact").firstElementChild).toHaveClass("md-rich", "compact");
  });
});

describe("links and images", () => {
  it("opens external addresses outside without a referrer", () => {
    const a = draw("[docs](https://example.com/docs)").querySelector("a")!;
    expect(a).toHaveAttribute("href", "https://example.com/docs");
    expect(a).toHaveAttribute("target", "_blank");
    expect(a.getAttribute("rel")).toContain("noreferrer");
  });

  it("keeps in-app paths in the app", () => {
    const { container } = render(
      <MemoryRouter>
        <MarkdownRich text="[run](/runs/123)" />
      </MemoryRouter>,
    );
    const a = container.querySelector("a")!;
    expect(a).toHaveAttribute("href", "/runs/123");
    expect(a).not.toHaveAttribute("target");
  });

  it("never draws an image inline and never fetches one of another origin", () => {
    const created: string[] = [];
    vi.stubGlobal(
      "Image",
      class {
        onload: (() => void) | null = null;
        set src(value: string) {
          created.push(value);
        }
      },
    );
    const container = draw("![a chart](https://cdn.example/img/chart.png?v=2) and <img src=\"//cdn.example/b.png\" alt=\"b\">");
    expect(container.querySelector("img")).toBeNull();
    const chips = [...container.querySelectorAll(".md-image-chip")];
    expect(chips.map((c) => c.querySelector(".md-chip-name")!.textContent)).toEqual(["chart.png", "b"]);
    expect(chips[0]).toHaveAttribute("title", "a chart");
    expect(created).toEqual([]);
  });

  it("shows the size of an in-app image once it has loaded", () => {
    const probes: Array<{ src: string; naturalWidth: number; naturalHeight: number; onload: (() => void) | null }> = [];
    vi.stubGlobal(
      "Image",
      class {
        src = "";
        naturalWidth = 640;
        naturalHeight = 480;
        onload: (() => void) | null = null;
        constructor() {
          probes.push(this);
        }
      },
    );
    const container = draw("![](/files/shot.png)");
    expect(container.querySelector(".md-chip-size")).toBeNull();
    expect(probes.map((p) => p.src)).toEqual(["/files/shot.png"]);
    act(() => probes[0]!.onload!());
    expect(container.querySelector(".md-chip-size")).toHaveTextContent("640×480");
    expect(container.querySelector(".md-image-chip")).toHaveAttribute("title", "/files/shot.png");
  });

  it("does not draw <picture> sources", () => {
    const container = draw('<picture><source srcset="https://evil.example/a.png"></picture>');
    expect(container.querySelector("source")).toBeNull();
  });
});

describe("code fences", () => {
  beforeEach(() => {
    vi.stubGlobal("navigator", { clipboard: { writeText: vi.fn(() => Promise.resolve()) } });
  });

  it("detects the language of an unnamed fence", () => {
    const container = draw('```\npackage main\n\nimport "fmt"\n\nfunc main() {\n\tfmt.Println("hi")\n}\n```');
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("go");
    expect(container.querySelector("code.language-go .hljs-keyword")).not.toBeNull();
  });

  it("shows a language the highlighter lacks with plain code", () => {
    const container = draw("```zzlang\nlet x = 1\n```");
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("zzlang");
    expect(container.querySelector("pre [class^=hljs]")).toBeNull();
  });

  it("labels plain text and honours no-highlight", () => {
    const container = draw("```nohighlight\nfunc main() {}\n```");
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("plain text");
    expect(container.querySelector("pre [class^=hljs]")).toBeNull();
  });

  it.each([
    ["81 lines", Array.from({ length: 81 }, (_, i) => `x${i}`).join("\n"), "expand · 81 lines"],
    ["7000 characters in 10 lines", Array(10).fill("y".repeat(699)).join("\n"), "expand · 6.8 KB"],
  ])("starts a fence of %s folded", (_, code, label) => {
    const container = draw("```\n" + code + "\n```");
    const fence = container.querySelector(".md-fence")!;
    expect(fence).toHaveClass("md-fence--folded");
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(fence).not.toHaveClass("md-fence--folded");
    fireEvent.click(screen.getByRole("button", { name: "collapse" }));
    expect(fence).toHaveClass("md-fence--folded");
  });

  it("copies the code and says so for 1500 ms", async () => {
    vi.useFakeTimers();
    draw("```py\nprint(1)\n```");
    const button = screen.getByRole("button", { name: "Copy code" });
    expect(button).toHaveTextContent("copy");
    await act(async () => fireEvent.click(button));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith("print(1)");
    expect(button).toHaveTextContent("copied");
    act(() => vi.advanceTimersByTime(1499));
    expect(button).toHaveTextContent("copied");
    act(() => vi.advanceTimersByTime(1));
    expect(button).toHaveTextContent("copy");
  });

  it("does nothing without a clipboard", async () => {
    vi.stubGlobal("navigator", {});
    draw("```py\nprint(1)\n```");
    const button = screen.getByRole("button", { name: "Copy code" });
    await act(async () => fireEvent.click(button));
    expect(button).toHaveTextContent("copy");
  });

  it("draws a formula with its source and a copy button", async () => {
    const container = draw("```math\nE = mc^2\n```");
    expect(container.querySelector(".md-formula .katex-display")).not.toBeNull();
    expect(container.querySelector(".md-tag")).toHaveTextContent("latex");
    const button = screen.getByRole("button", { name: "Copy LaTeX source" });
    await act(async () => fireEvent.click(button));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith("E = mc^2");
    expect(button).toHaveTextContent("copied");
  });

  it("marks a box-drawing fence as a text diagram when no drawing takes it, and never guesses a language for it", () => {
    const container = draw("```\n┌──────┐\n│ Top  │\n└──────┘\n   ▲\n┌──────┐\n│ Base │\n└──────┘\n```");
    expect(container.querySelector(".md-fence")).toHaveClass("md-fence--diagram");
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("plain text");
    expect(container.querySelector("pre [class^=hljs]")).toBeNull();
  });

  it("hands box drawings, charts and mermaid pie charts over when taken", () => {
    registerFenceHandoff({
      boxes: (source) => <figure data-testid="boxes">{source.length}</figure>,
      chart: (lang) => <figure data-testid={`chart-${lang}`} />,
    });
    draw('```\n┌─┐\n└─┘\n```\n\n```chart\n{"type": "bar"}\n```\n\n```mermaid\npie\n"a": 1\n```');
    expect(screen.getByTestId("boxes")).toBeInTheDocument();
    expect(screen.getByTestId("chart-chart")).toBeInTheDocument();
    expect(screen.getByTestId("chart-mermaid")).toBeInTheDocument();
    expect(document.querySelector(".md-fence")).toBeNull();
  });

  it("keeps chart and mermaid fences as code while nothing takes them", () => {
    const container = draw("```chart\n{}\n```\n\n```mermaid\ngraph TD\na-->b\n```");
    expect([...container.querySelectorAll(".md-bar-label")].map((l) => l.textContent)).toEqual(["chart", "mermaid"]);
    expect(container.querySelector(".md-loader")).toBeNull();
  });
});

describe("mermaid fences", () => {
  let ready: ((info: DiagramReady) => void) | null;
  beforeEach(() => {
    vi.useFakeTimers();
    ready = null;
    registerFenceHandoff({
      diagram: (_source, onReady) => {
        ready = onReady;
        return <svg data-testid="diagram" />;
      },
    });
  });

  it.each([
    ["erDiagram\nA ||--o{ B : has", "building ERD…"],
    ["sequenceDiagram\nA->>B: hi", "building sequence diagram…"],
    ["flowchart LR\na-->b", "building graph…"],
    ["pie\n\"a\": 1", "building diagram…"],
  ])("shows a loader while %j is drawn", (source, caption) => {
    draw("```mermaid\n" + source + "\n```");
    expect(screen.getByRole("status")).toHaveTextContent(caption);
    expect(document.querySelector(".md-fence")).toBeNull();
  });

  it("gives way to the code after 4000 ms and is replaced by a late diagram", () => {
    const open = vi.fn();
    const container = draw("```mermaid\ngraph TD\na-->b\n```");
    act(() => vi.advanceTimersByTime(3999));
    expect(container.querySelector(".md-fence")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("status")).toBeNull();
    expect(container.querySelector(".md-fence .md-bar-label")).toHaveTextContent("mermaid");
    act(() => ready!({ dedicated: false, open }));
    expect(container.querySelector(".md-fence")).toBeNull();
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("diagram");
    fireEvent.click(screen.getByRole("button", { name: "Open diagram full screen" }));
    expect(open).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Copy code" })).toBeInTheDocument();
  });

  it("shows a dedicated diagram without the bar", () => {
    const container = draw("```mermaid\nerDiagram\nA ||--o{ B : has\n```");
    act(() => ready!({ dedicated: true }));
    expect(container.querySelector(".md-bar")).toBeNull();
    expect(screen.getByTestId("diagram")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(5000));
    expect(container.querySelector(".md-fence")).toBeNull();
  });

  it("does not fold a ready diagram of a long source", () => {
    const source = "graph TD\n" + Array.from({ length: 90 }, (_, i) => `n${i}-->n${i + 1}`).join("\n");
    const container = draw("```mermaid\n" + source + "\n```");
    act(() => ready!({ dedicated: false }));
    expect(container.querySelector(".md-fence--folded")).toBeNull();
    expect(screen.queryByRole("button", { name: /expand/ })).toBeNull();
  });
});

describe("failures", () => {
  it("shows the failure in place of the text and tries again when the text changes", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    registerFenceHandoff({
      chart: () => {
        throw new Error("chart exploded");
      },
    });
    const { container, rerender } = render(<MarkdownRich text={"```chart\n{}\n```"} />);
    expect(screen.getByRole("alert")).toHaveTextContent("Failed to render this block: chart exploded");
    resetFenceHandoff();
    rerender(<MarkdownRich text={"```chart\n{}\n```\n\nmore"} />);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(container).toHaveTextContent("more");
  });
});

describe("drawing a growing or long text", () => {
  it("keeps the state of earlier blocks while the text grows", () => {
    const fence = "```\n" + Array.from({ length: 90 }, (_, i) => `row ${i}`).join("\n") + "\n```";
    const { container, rerender } = render(<MarkdownRich text={fence + "\n\nThe answer is"} />);
    fireEvent.click(screen.getByRole("button", { name: "expand · 90 lines" }));
    rerender(<MarkdownRich text={fence + "\n\nThe answer is forty"} />);
    rerender(<MarkdownRich text={fence + "\n\nThe answer is forty-two."} />);
    expect(container.querySelector(".md-fence")).not.toHaveClass("md-fence--folded");
    expect(container.querySelector("p")).toHaveTextContent("The answer is forty-two.");
  });

  it("draws every block of a long text, in slices", async () => {
    // more blocks than the shared cache holds by default
    const paragraphs = Array.from({ length: 600 }, (_, i) => `Paragraph ${i} with **bold** and \`code\` ${"word ".repeat(4)}`);
    const { container } = render(<MarkdownRich text={paragraphs.join("\n\n")} />);
    await vi.waitFor(() => expect(container.querySelector(".md-pending")).toBeNull(), { timeout: 20000 });
    expect(container.querySelectorAll("p strong")).toHaveLength(600);
    expect(container.querySelector(".md-rich")).not.toHaveAttribute("aria-busy");
  }, 30000);

  it("never shows a payload fence as prose while it waits for its slice", async () => {
    const paragraphs = Array.from({ length: 600 }, (_, i) => `Paragraph ${i} ${"word ".repeat(8)}`);
    const payload = '```json\n{"goal": "SECRET-GOAL ship the release"}\n```';
    const { container } = render(<MarkdownRich text={[...paragraphs, payload, "The end."].join("\n\n")} />);
    expect(container.querySelector(".md-pending")).not.toBeNull();
    expect(container).not.toHaveTextContent("SECRET-GOAL");
    await vi.waitFor(() => expect(container.querySelector(".md-pending")).toBeNull(), { timeout: 20000 });
    expect(container).not.toHaveTextContent("SECRET-GOAL");
    expect(container).toHaveTextContent("The end.");
  }, 30000);
});

describe("footnotes", () => {
  it("links references to their notes under the prefixed ids", () => {
    const scroll = vi.fn();
    Element.prototype.scrollIntoView = scroll;
    const container = draw("A claim.[^1]\n\n[^1]: The source.");
    const ref = container.querySelector("sup a")!;
    expect(ref).toHaveAttribute("href", "#fn-1");
    expect(container.querySelector("#user-content-fn-1")).toHaveTextContent("The source.");
    fireEvent.click(ref);
    expect(scroll).toHaveBeenCalled();
  });
});

describe("fences in a rare language", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("are drawn plain while the grammar loads, then coloured", async () => {
    const container = draw("Intro.\n\n```f90\nprogram p\n  integer :: i\nend program p\n```\n\nOutro.");
    expect(container.querySelector(".md-bar-label")).toHaveTextContent("f90");
    expect(container.querySelector("pre code")).toHaveTextContent("integer :: i");
    expect(container.querySelector("pre [class^=hljs]")).toBeNull();
    await act(() => grammarLoaded("f90"));
    expect(container.querySelector("pre code .hljs-keyword")).not.toBeNull();
    expect(container.querySelector("pre code")).toHaveTextContent("integer :: i");
    expect(container).toHaveTextContent(/^Intro\..*Outro\.$/s);
    // Drawn anew elsewhere, the block comes coloured from the cache.
    expect(draw("Intro.\n\n```f90\nprogram p\n  integer :: i\nend program p\n```").querySelector("pre .hljs-keyword")).not.toBeNull();
  });

  it("stay plain when the grammar fails to load, and are coloured when a later fence loads it", async () => {
    const load = vi.spyOn(RARE_GRAMMARS.ada!, "load").mockRejectedValueOnce(new Error("offline"));
    const first = draw("```ada\nprocedure Hello is\nbegin\n  null;\nend Hello;\n```");
    expect(await act(() => grammarLoaded("ada"))).toBeNull();
    expect(first.querySelector(".md-bar-label")).toHaveTextContent("ada");
    expect(first.querySelector("pre [class^=hljs]")).toBeNull();
    const later = draw("```ada\nprocedure Bye is\nbegin\n  null;\nend Bye;\n```");
    expect(load).toHaveBeenCalledTimes(2);
    expect(await act(() => grammarLoaded("ada"))).toBe("ada");
    for (const container of [first, later]) expect(container.querySelector("pre code .hljs-keyword")).not.toBeNull();
  });
});
