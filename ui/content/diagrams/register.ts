import { createElement, lazy, Suspense, type ReactNode } from "react";
import { registerFenceHandoff, type DiagramReady } from "../fence-handoff";
import { recogniseBoxes } from "./boxes/recognise";
import { convertMermaidChart, parseChartFence } from "./charts/spec";
import { switchOn, SWITCH_KEYS } from "./source-kind";

// The views (and everything heavy behind them: the Mermaid-format renderer, the layout engine)
// load when a fence first needs them; only the small recognisers here are on the first screen.
const ChartCard = lazy(() => import("./charts/ChartCard"));
const DiagramView = lazy(() => import("./viewer/DiagramView"));
const BoxFlowView = lazy(() => import("./boxes/BoxFlowView"));
const BoxGraphView = lazy(() => import("./boxes/BoxGraphView"));

const suspended = (node: ReactNode) => createElement(Suspense, { fallback: null }, node);

/** Hands chart, diagram and box-drawing fences of the rich-text view to the renderers here. */
export function registerDiagramRenderers(): void {
  registerFenceHandoff({
    chart(lang: "chart" | "mermaid", source: string) {
      const spec = lang === "chart" ? parseChartFence(source) : convertMermaidChart(source);
      return spec ? suspended(createElement(ChartCard, { source, spec })) : null;
    },
    diagram(source: string, onReady: (ready: DiagramReady) => void) {
      return suspended(createElement(DiagramView, { source, onReady }));
    },
    boxes(source: string) {
      if (!switchOn(SWITCH_KEYS.boxes)) return null;
      const found = recogniseBoxes(source);
      if (found === null) return null;
      return suspended(
        found.kind === "flow"
          ? createElement(BoxFlowView, { source, flow: found.flow })
          : createElement(BoxGraphView, { source, graph: found.graph }),
      );
    },
  });
}
