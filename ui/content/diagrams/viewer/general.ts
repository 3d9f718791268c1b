/** The general Mermaid-format renderer: loaded on first use, configured once, one counter per process. */
import { disarmDiagramSvg } from "./links";

type Mermaid = (typeof import("mermaid"))["default"];

let loading: Promise<Mermaid> | null = null;
let counter = 0;

const DEFAULT_CODE_FONT = "ui-monospace, Menlo, monospace";

function codeFont(): string {
  try {
    return getComputedStyle(document.documentElement).getPropertyValue("--code").trim() || DEFAULT_CODE_FONT;
  } catch {
    return DEFAULT_CODE_FONT;
  }
}

function load(): Promise<Mermaid> {
  loading ??= import("mermaid").then(
    (m) => {
      const mermaid = m.default;
      mermaid.initialize({
        startOnLoad: false,
        securityLevel: "strict",
        theme: "dark",
        darkMode: true,
        fontFamily: codeFont(),
        themeVariables: {
          darkMode: true,
          background: "transparent",
          primaryColor: "#0d2137",
          primaryTextColor: "#c4d7e8",
          primaryBorderColor: "#2a4a66",
          lineColor: "#4a708c",
          secondaryColor: "#101c29",
          tertiaryColor: "#0a1420",
        },
      });
      return mermaid;
    },
    (error: unknown) => {
      loading = null; // the next diagram tries again
      throw error;
    },
  );
  return loading;
}

/**
 * Parses and renders a source to SVG text, with its links disarmed (nothing in a drawing navigates
 * the window); rejects when the source cannot be drawn.
 */
export async function renderGeneral(source: string): Promise<string> {
  const mermaid = await load();
  await mermaid.parse(source);
  counter += 1;
  const { svg } = await mermaid.render(`hcx-mmd-${counter}`, source);
  return disarmDiagramSvg(svg);
}
