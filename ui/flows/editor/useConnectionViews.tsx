// The connections' elements, kept from one drawing to the next. A connection whose two cards,
// their sizes, its place in the list, the shape and the catalogue are all unchanged keeps its
// route and its elements, so a drag step routes and builds only the moving card's connections
// and React passes over the others at once. (Building every connection anew on each step
// allocated enough to stop the page for garbage collection every few frames.)
import { useState, type ReactElement } from "react";
import type { CatalogEntry } from "../graph/catalog";
import type { Edge, FlowNode } from "../graph/flowDoc";
import { connectionPath, type EdgeShape } from "../graph/flowEdges";
import { edgeColour, nodeName } from "./cardRules";
import { EdgeRemoveButton, FlowEdgeDot, FlowEdgePath, midpoint } from "./EdgeViews";

export interface Size {
  w: number;
  h: number;
}

export interface ConnectionViews {
  /** Strokes and hit areas, under the cards. */
  strokes: ReactElement[];
  /** The travelling dots, on their own layer. */
  dots: ReactElement[];
  /** The remove buttons at the connections' middles. */
  buttons: ReactElement[];
}

interface Built {
  from: FlowNode;
  to: FlowNode;
  fromW: number;
  fromH: number;
  toW: number;
  toH: number;
  index: number;
  shape: EdgeShape;
  catalog: readonly CatalogEntry[];
  onRemove: (index: number) => void;
  stroke: ReactElement;
  dot: ReactElement;
  button: ReactElement;
}

function build(from: FlowNode, to: FlowNode, a: Size, b: Size, index: number, shape: EdgeShape, catalog: readonly CatalogEntry[], onRemove: (index: number) => void): Built {
  const path = connectionPath({ x: from.x, y: from.y, w: a.w, h: a.h }, { x: to.x, y: to.y, w: b.w, h: b.h }, shape);
  const colour = edgeColour(to, catalog);
  const key = `${from.id}-${to.id}`;
  const at = midpoint(path.a, path.b);
  const name = `Remove connection ${nodeName(from)} → ${nodeName(to)}`;
  return {
    from,
    to,
    fromW: a.w,
    fromH: a.h,
    toW: b.w,
    toH: b.h,
    index,
    shape,
    catalog,
    onRemove,
    stroke: <FlowEdgePath key={key} index={index} d={path.d} colour={colour} onRemove={onRemove} />,
    dot: <FlowEdgeDot key={key} index={index} d={path.d} colour={colour} />,
    button: <EdgeRemoveButton key={`x-${key}`} index={index} x={at.x} y={at.y} name={name} onRemove={onRemove} />,
  };
}

/** Every connection whose two cards exist, in the list's order. */
export function useConnectionViews(
  edges: readonly Edge[],
  byId: ReadonlyMap<string, FlowNode>,
  sizeOf: (node: FlowNode) => Size,
  shape: EdgeShape,
  catalog: readonly CatalogEntry[],
  onRemove: (index: number) => void,
): ConnectionViews {
  // By the edge itself: moving a card keeps the list's edges, so each finds what it built.
  const [kept] = useState(() => new WeakMap<Edge, Built>());
  const views: ConnectionViews = { strokes: [], dots: [], buttons: [] };
  edges.forEach((edge, index) => {
    const from = byId.get(edge[0]);
    const to = byId.get(edge[1]);
    if (!from || !to) return;
    const a = sizeOf(from);
    const b = sizeOf(to);
    let built = kept.get(edge);
    const same =
      built?.from === from &&
      built.to === to &&
      built.fromW === a.w &&
      built.fromH === a.h &&
      built.toW === b.w &&
      built.toH === b.h &&
      built.index === index &&
      built.shape === shape &&
      built.catalog === catalog &&
      built.onRemove === onRemove;
    if (!built || !same) {
      built = build(from, to, a, b, index, shape, catalog, onRemove);
      kept.set(edge, built);
    }
    views.strokes.push(built.stroke);
    views.dots.push(built.dot);
    views.buttons.push(built.button);
  });
  return views;
}
