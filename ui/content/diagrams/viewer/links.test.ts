import { afterEach, describe, expect, it, vi } from "vitest";
import { disarmDiagramSvg, followDiagramLink, keptDiagramAddress, openDiagramLink } from "./links";

const SVG = (body: string) =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" id="hcx-mmd-1">${body}</svg>`;

function parse(markup: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = markup;
  return host;
}

/** Every attribute or element left that could take the window somewhere. */
function ways(root: HTMLElement): string[] {
  const out: string[] = [];
  for (const el of Array.from(root.querySelectorAll("*"))) {
    if (el.localName === "a") out.push("<a>");
    if (["script", "form", "set", "area"].includes(el.localName)) out.push(`<${el.localName}>`);
    for (const a of Array.from(el.attributes)) {
      if (/^on/i.test(a.name)) out.push(a.name);
      if (/^(xlink:)?href$/i.test(a.name) && el.localName !== "use") out.push(`${el.localName}[${a.name}]`);
      if (a.name === "target") out.push("target");
    }
  }
  return out;
}

describe("disarmDiagramSvg", () => {
  it.each([
    {
      what: "svg:a with xlink:href (a click directive)",
      svg: SVG(`<a xlink:href="https://docs.halcyr.example/guide?x=1" target="_top"><g class="node"><rect/><text>Docs</text></g></a>`),
      kept: ["https://docs.halcyr.example/guide?x=1"],
    },
    {
      what: "svg:a with href",
      svg: SVG(`<a href="https://evil.example/login"><text>Sign in</text></a>`),
      kept: ["https://evil.example/login"],
    },
    {
      what: "an http address is dropped",
      svg: SVG(`<a href="http://insecure.example/"><text>old</text></a>`),
      kept: [],
    },
    {
      what: "javascript: is dropped",
      svg: SVG(`<a xlink:href="javascript:alert(1)"><text>x</text></a><a href=" JaVaScRiPt:alert(2)"><text>y</text></a>`),
      kept: [],
    },
    {
      what: "relative, protocol-relative and data addresses are dropped",
      svg: SVG(`<a href="/projects"><text>a</text></a><a href="//evil.example/"><text>b</text></a><a href="data:text/html,x"><text>c</text></a>`),
      kept: [],
    },
    {
      what: "an animated target or address",
      svg: SVG(
        `<a xlink:href="https://evil.example/"><set attributeName="target" to="_top"/><animate attributeName="href" values="https://evil.example/2"/><text>t</text></a>`,
      ),
      kept: ["https://evil.example/"],
    },
    {
      what: "click handlers as attributes",
      svg: SVG(`<g class="node clickable" onclick="location='https://evil.example'" onmouseover="x()"><rect ONCLICK="y()"/></g>`),
      kept: [],
    },
    {
      what: "an HTML anchor in a label",
      svg: SVG(`<foreignObject><div><a href="https://docs.halcyr.example/" onclick="go()">label link</a></div></foreignObject>`),
      kept: ["https://docs.halcyr.example/"],
    },
    {
      what: "nested anchors, scripts and forms",
      svg: SVG(
        `<a href="https://outer.example/"><a href="javascript:x"><text>in</text></a></a><script>alert(1)</script><foreignObject><form action="https://evil.example/"><button>go</button></form></foreignObject>`,
      ),
      kept: ["https://outer.example/"],
    },
  ])("$what", ({ svg, kept }) => {
    const out = parse(disarmDiagramSvg(svg));
    expect(ways(out)).toEqual([]);
    expect(Array.from(out.querySelectorAll("[data-hcx-href]")).map((el) => el.getAttribute("data-hcx-href"))).toEqual(kept);
    // The drawing itself survives.
    expect(out.querySelector("svg")?.getAttribute("id")).toBe("hcx-mmd-1");
  });

  it("keeps what the drawing shows: children, classes, styles and internal references", () => {
    const out = parse(
      disarmDiagramSvg(
        SVG(
          `<style>#hcx-mmd-1 .node rect{fill:#0d2137}</style><defs><marker id="arrow"><path d="M0,0"/></marker></defs>` +
            `<a xlink:href="https://docs.halcyr.example/" class="link-wrap" transform="translate(4,5)"><g class="node"><rect width="10"/><text>Docs</text></g></a>` +
            `<use href="#arrow"/><path marker-end="url(#arrow)"/>`,
        ),
      ),
    );
    const link = out.querySelector("[data-hcx-href]")!;
    expect(link.localName).toBe("g");
    expect(link.namespaceURI).toBe("http://www.w3.org/2000/svg");
    expect(link.getAttribute("class")).toBe("link-wrap hcx-diagram-link");
    expect(link.getAttribute("transform")).toBe("translate(4,5)");
    expect(link.getAttribute("role")).toBe("link");
    expect(link.getAttribute("tabindex")).toBe("0");
    expect(link.querySelector("text")?.textContent).toBe("Docs");
    expect(out.querySelector("style")?.textContent).toContain("fill:#0d2137");
    expect(out.querySelector("use")?.getAttribute("href")).toBe("#arrow");
    expect(out.querySelector("path[marker-end]")).not.toBeNull();
  });
});

describe("keptDiagramAddress", () => {
  it.each([
    ["https://docs.halcyr.example/a?b=1#c", "https://docs.halcyr.example/a?b=1#c"],
    ["  HTTPS://Docs.Halcyr.Example/x ", "https://docs.halcyr.example/x"],
    ["https://docs.halcyr.example\n/x", "https://docs.halcyr.example/x"],
    ["http://docs.halcyr.example/", null],
    ["https:///nohost", null],
    ["https:\\\\evil.example", null],
    ["javascript:alert(1)", null],
    ["", null],
    [null, null],
  ])("%j -> %j", (address, kept) => {
    expect(keptDiagramAddress(address)).toBe(kept);
  });
});

describe("following a diagram link", () => {
  afterEach(() => {
    delete window.__KESTROW_HOST__;
    vi.restoreAllMocks();
  });

  function clickOn(markup: string, selector: string) {
    const host = parse(markup);
    const event = { target: host.querySelector(selector), preventDefault: vi.fn() };
    return { followed: followDiagramLink(event), prevented: event.preventDefault.mock.calls.length };
  }

  it("opens the address through the host's opener, never in the window", async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    window.__KESTROW_HOST__ = { invoke };
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    const markup = disarmDiagramSvg(SVG(`<a xlink:href="https://docs.halcyr.example/guide"><g><text>Docs</text></g></a>`));
    expect(clickOn(markup, "text")).toEqual({ followed: true, prevented: 1 });
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith("open_url", { url: "https://docs.halcyr.example/guide", with: null }));
    expect(opened).not.toHaveBeenCalled();
  });

  it("outside the host opens a new browsing context without a way back", async () => {
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    await openDiagramLink("https://docs.halcyr.example/guide");
    expect(opened).toHaveBeenCalledWith("https://docs.halcyr.example/guide", "_blank", "noopener,noreferrer");
  });

  it("ignores clicks elsewhere and addresses that are not https", async () => {
    const opened = vi.spyOn(window, "open").mockReturnValue(null);
    expect(clickOn(disarmDiagramSvg(SVG(`<g><text>plain</text></g>`)), "text")).toEqual({ followed: false, prevented: 0 });
    await openDiagramLink("javascript:alert(1)");
    expect(opened).not.toHaveBeenCalled();
  });
});
