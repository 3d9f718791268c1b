// The flow graph editor: a pannable, zoomable canvas of node cards joined by
// connections, with chips to route each step and a toolbar to add steps and modules.
import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "../../core/store";
import { Icon } from "../../shell/Icon";
import { isEditableTarget } from "../../shell/shortcuts";
import type { FlowStore } from "../flowStore";
import type { FlowNode, SubFlow } from "../graph/flowDoc";
import { anchor, autoSide, defaultEdgePath, defaultSize, readShape, writeShape, type EdgeShape, type Point, type Rect } from "../graph/flowEdges";
import {
  addModule,
  addStep,
  connect,
  cycleIters,
  deleteStep,
  disconnect,
  drillInto,
  drillTo,
  drillUp,
  moveNode,
  select,
  setAgent,
  setLabel,
  setModel,
  setReview,
} from "../graph/flowState";
import { stepOrdinals } from "../graph/rules";
import { nodeName } from "./cardRules";
import { ChipPicker, type OpenPicker, type PickerKind } from "./ChipPicker";
import { ModuleMenu } from "./ModuleMenu";
import { NodeCard, type CardActions } from "./NodeCard";
import { savedAt } from "./saveRipple";
import { useConnectionViews } from "./useConnectionViews";
import { fitView, toWorld, wheelZoom, WORLD, zoomAbout, type Box, type View } from "./view";
import "./editor.css";

export const FIT_DELAY_MS = 40;
const BUTTON_ZOOM = 1.15;
const NO_CANVAS_POINT: Point = { x: 1200, y: 700 };

type Gesture =
  | { kind: "drag"; id: string; offset: Point }
  | { kind: "link"; from: string; pointer: Point; over: string | null }
  | { kind: "pan"; start: Point; startPan: Point };

interface Props {
  store: FlowStore;
  /** Shown at the toolbar's end: the flow screen puts its save control there. */
  toolbar?: ReactNode;
  /** The provider accounts could not be read: the model picker says whose view it shows. */
  degraded?: boolean;
  onOpenBrief: (nodeId: string) => void;
}

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const boxOf = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};

/** A pointer's place on the canvas, in pixels from its top-left corner. */
function pointIn(canvas: HTMLElement | null, e: { clientX: number; clientY: number }): Point {
  const r = canvas?.getBoundingClientRect();
  return { x: e.clientX - (r?.left ?? 0), y: e.clientY - (r?.top ?? 0) };
}

function capture(canvas: HTMLElement | null, e: React.PointerEvent) {
  try {
    canvas?.setPointerCapture?.(e.pointerId);
  } catch {
    // A pointer that is already gone cannot be captured; its moves still reach the canvas.
  }
}


/** The save the task card's ripple spreads for: one made while this editor is open. */
function useRippleKey(): number | null {
  const at = useStore(savedAt);
  const [openedAt] = useState(() => Date.now());
  return at !== null && at >= openedAt ? at : null;
}

type Sizes = ReadonlyMap<string, { w: number; h: number }>;

/**
 * The measured size of each card, by node id: a card is measured when it mounts and whenever
 * its size changes, before the frame is painted, so the connections meet the cards.
 */
function useCardSizes(): [Sizes, (el: HTMLElement | null) => (() => void) | undefined] {
  const [sizes, setSizes] = useState<Sizes>(new Map());
  const [observer] = useState(() =>
    typeof ResizeObserver === "undefined"
      ? null
      : new ResizeObserver((entries) =>
          setSizes((before) => {
            let next: Map<string, { w: number; h: number }> | null = null;
            for (const entry of entries) {
              const el = entry.target as HTMLElement;
              const id = el.dataset.nodeId;
              const size = { w: el.offsetWidth, h: el.offsetHeight };
              const known = before.get(id ?? "");
              if (!id || size.w === 0 || size.h === 0 || (known && known.w === size.w && known.h === size.h)) continue;
              next ??= new Map(before);
              next.set(id, size);
            }
            return next ?? before;
          }),
        ),
  );
  useEffect(() => () => observer?.disconnect(), [observer]);
  const measure = useCallback(
    (el: HTMLElement | null) => {
      if (!el) return undefined;
      observer?.observe(el);
      return () => observer?.unobserve(el);
    },
    [observer],
  );
  return [sizes, measure];
}

export function FlowEditor({ store, toolbar, degraded = false, onOpenBrief }: Props) {
  const state = useStore(store);
  const { flow, catalog, agents, selected, drillStack } = state;
  const canvasRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ zoom: 1, pan: { x: 0, y: 0 } });
  const [shape, setShape] = useState<EdgeShape>(() => readShape(localStorageOrNull()));
  const [sizes, measure] = useCardSizes();
  const [picker, setPicker] = useState<OpenPicker | null>(null);
  const [menu, setMenu] = useState<Box | null>(null);
  const [gesture, setGesture] = useState<Gesture | null>(null);
  const [keyLink, setKeyLink] = useState<string | null>(null);
  const rippleKey = useRippleKey();

  const sizeOf = useCallback((node: FlowNode) => sizes.get(node.id) ?? defaultSize(node), [sizes]);
  const rectOf = (node: FlowNode): Rect => {
    const size = sizeOf(node);
    return { x: node.x, y: node.y, w: size.w, h: size.h };
  };
  const byId = useMemo(() => new Map(flow.nodes.map((n) => [n.id, n])), [flow.nodes]);
  const ordinals = useMemo(() => stepOrdinals(flow), [flow]);

  const canvasSize = () => {
    const el = canvasRef.current;
    return el ? { w: el.clientWidth, h: el.clientHeight } : { w: 0, h: 0 };
  };

  const fit = () => {
    const next = fitView(flow.nodes.map(rectOf), canvasSize());
    if (next) setView(next);
  };
  // Fit 40 ms after opening and after every change of depth.
  const fitLater = useEffectEvent(fit);
  useEffect(() => {
    const timer = setTimeout(fitLater, FIT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [drillStack.length]);

  // Leaving the editor returns the store to the root level.
  useEffect(() => () => store.update((s) => drillTo(s, 0)), [store]);

  // The wheel zooms about the pointer; it must be able to stop the page from scrolling.
  useEffect(() => {
    const el = canvasRef.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const r = el.getBoundingClientRect();
      const p = { x: e.clientX - r.left, y: e.clientY - r.top };
      setView((v) => wheelZoom(v, p, e.deltaY));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        if (picker) setPicker(null);
        else if (menu) setMenu(null);
        else if (keyLink) setKeyLink(null);
        else if (drillStack.length > 0 && !isEditableTarget(e.target)) store.update(drillUp);
        return;
      }
      if ((e.key === "Delete" || e.key === "Backspace") && selected && !isEditableTarget(e.target)) {
        const node = store.get().flow.nodes.find((n) => n.id === selected);
        if (node && (node.type === "action" || node.type === "module")) {
          e.preventDefault();
          store.update((s) => deleteStep(s, selected));
        }
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [picker, menu, keyLink, drillStack.length, selected, store]);

  const nodeUnder = (world: Point, except: string): string | null => {
    let hit: string | null = null;
    for (const node of flow.nodes) {
      if (node.id === except) continue;
      const r = rectOf(node);
      if (world.x >= r.x && world.x <= r.x + r.w && world.y >= r.y && world.y <= r.y + r.h) hit = node.id;
    }
    return hit;
  };

  const onCanvasDown = (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    setPicker(null);
    store.update((s) => select(s, null));
    setGesture({ kind: "pan", start: pointIn(canvasRef.current, e), startPan: view.pan });
    capture(canvasRef.current, e);
  };

  const onMove = (e: React.PointerEvent) => {
    if (!gesture) return;
    const p = pointIn(canvasRef.current, e);
    if (gesture.kind === "pan") {
      setView((v) => ({ ...v, pan: { x: gesture.startPan.x + p.x - gesture.start.x, y: gesture.startPan.y + p.y - gesture.start.y } }));
      return;
    }
    const world = toWorld(view, p);
    if (gesture.kind === "drag") store.update((s) => moveNode(s, gesture.id, world.x + gesture.offset.x, world.y + gesture.offset.y));
    else setGesture({ ...gesture, pointer: world, over: nodeUnder(world, gesture.from) });
  };

  const onUp = () => {
    if (gesture?.kind === "link" && gesture.over) {
      const { from, over } = gesture;
      store.apply((s) => connect(s, from, over));
    }
    setGesture(null);
  };

  const label = (id: string) => {
    const node = byId.get(id);
    return node ? nodeName(node) : id;
  };
  const removeEdge = useCallback((index: number) => store.update((s) => disconnect(s, index)), [store]);

  // The cards' handlers stay the same object for the editor's life, so a card redraws only when
  // its own node or marks change (dragging one card in a large flow redraws that card alone).
  // They read the view and the keyboard link of the moment through `latest`.
  const latest = useRef({ view, keyLink, onOpenBrief });
  useLayoutEffect(() => {
    latest.current = { view, keyLink, onOpenBrief };
  });
  const actions = useMemo<CardActions>(
    () => ({
      onNodeDown: (node, e) => {
        e.stopPropagation();
        if (e.button !== 0) return;
        const target = e.target as Element;
        if (target.closest("[data-chip], input, button, textarea")) return;
        setPicker(null);
        store.update((s) => select(s, node.id));
        const world = toWorld(latest.current.view, pointIn(canvasRef.current, e));
        setGesture({ kind: "drag", id: node.id, offset: { x: node.x - world.x, y: node.y - world.y } });
        capture(canvasRef.current, e);
      },
      onPortDown: (nodeId, e) => {
        e.stopPropagation();
        if (e.button !== 0) return;
        setPicker(null);
        setGesture({ kind: "link", from: nodeId, pointer: toWorld(latest.current.view, pointIn(canvasRef.current, e)), over: null });
        capture(canvasRef.current, e);
      },
      onPortKey: (nodeId) => {
        const from = latest.current.keyLink;
        if (from === null) setKeyLink(nodeId);
        else if (from === nodeId) setKeyLink(null);
        else {
          store.apply((s) => connect(s, from, nodeId));
          setKeyLink(null);
        }
      },
      onChip: (nodeId, kind: PickerKind, el, modelId) => {
        setMenu(null);
        setPicker((open) => (open && open.nodeId === nodeId && open.kind === kind && open.modelId === modelId ? null : { nodeId, kind, anchor: boxOf(el), modelId }));
      },
      onLabel: (nodeId, text) => store.update((s) => setLabel(s, nodeId, text)),
      onDelete: (nodeId) => store.update((s) => deleteStep(s, nodeId)),
      onCycle: (nodeId) => store.update((s) => cycleIters(s, nodeId)),
      onOpenModule: (nodeId) => {
        setPicker(null);
        store.update((s) => drillInto(s, nodeId));
      },
      onOpenBrief: (nodeId) => latest.current.onOpenBrief(nodeId),
    }),
    [store],
  );

  const centreWorld = (): Point => {
    const size = canvasSize();
    return size.w > 0 && size.h > 0 ? toWorld(view, { x: size.w / 2, y: size.h / 2 }) : NO_CANVAS_POINT;
  };
  const zoomCentre = (factor: number) => {
    const size = canvasSize();
    setView((v) => zoomAbout(v, { x: size.w / 2, y: size.h / 2 }, factor));
  };
  const chooseShape = (next: EdgeShape) => {
    setShape(next);
    writeShape(localStorageOrNull(), next);
  };
  const insertModule = (moduleLabel: string, subflow: SubFlow | null) => {
    const at = centreWorld();
    store.apply((s) => addModule(s, at.x, at.y, moduleLabel, subflow));
    setMenu(null);
  };

  const connections = useConnectionViews(flow.edges, byId, sizeOf, shape, catalog, removeEdge);
  const pickerNode = picker ? byId.get(picker.nodeId) : undefined;
  const linkSource = gesture?.kind === "link" ? byId.get(gesture.from) : undefined;
  const preview = (() => {
    if (gesture?.kind !== "link" || !linkSource) return null;
    const r = rectOf(linkSource);
    const a = anchor(r, autoSide(r, gesture.pointer));
    return defaultEdgePath(a, gesture.pointer, shape);
  })();

  return (
    <div className="flow-editor">
      <div className="flow-editor__bar" role="toolbar" aria-label="Flow editor">
        <div className="flow-editor__group" role="group" aria-label="Zoom">
          <button type="button" aria-label="Zoom out" onClick={() => zoomCentre(1 / BUTTON_ZOOM)}>
            <Icon name="minus" />
          </button>
          <output className="flow-editor__zoom" aria-live="polite">
            {Math.round(view.zoom * 100)}%
          </output>
          <button type="button" aria-label="Zoom in" onClick={() => zoomCentre(BUTTON_ZOOM)}>
            <Icon name="plus" />
          </button>
          <button type="button" aria-label="Fit to view" onClick={fit}>
            Fit
          </button>
        </div>
        <button
          type="button"
          onClick={() => {
            const at = centreWorld();
            const id = store.apply((s) => addStep(s, at.x, at.y));
            store.update((s) => select(s, id));
          }}
        >
          Add step
        </button>
        <button type="button" data-module-toggle="" aria-expanded={menu !== null} onClick={(e) => setMenu(menu ? null : boxOf(e.currentTarget))}>
          Add module
        </button>
        <div className="flow-editor__group" role="group" aria-label="Connection shape">
          <button type="button" aria-pressed={shape === "curve"} onClick={() => chooseShape("curve")}>
            Smooth curve
          </button>
          <button type="button" aria-pressed={shape === "round"} onClick={() => chooseShape("round")}>
            Rounded elbow
          </button>
        </div>
        {toolbar && <div className="flow-editor__slot">{toolbar}</div>}
      </div>
      {drillStack.length > 0 && (
        <nav className="flow-editor__crumbs" aria-label="Module levels">
          {drillStack.map((level, depth) => (
            <span key={`${level.nodeId}-${depth}`}>
              <button type="button" onClick={() => store.update((s) => drillTo(s, depth))}>
                {level.title}
              </button>
              <span aria-hidden="true"> › </span>
            </span>
          ))}
          <span aria-current="location">{flow.title}</span>
          <span className="flow-editor__depth">Depth {drillStack.length} · open a block to go deeper · Esc to go up</span>
        </nav>
      )}
      <p className="sr-only" role="status">
        {keyLink ? `Connecting from ${label(keyLink)}: press another card’s connect button, or Escape.` : ""}
      </p>
      <div
        ref={canvasRef}
        className={`flow-editor__canvas${gesture?.kind === "pan" ? " flow-editor__canvas--panning" : ""}`}
        data-testid="flow-canvas"
        onPointerDown={onCanvasDown}
        onPointerMove={onMove}
        onPointerUp={onUp}
        onPointerCancel={() => setGesture(null)}
      >
        <div className="flow-editor__world" style={{ width: WORLD.w, height: WORLD.h, transform: `translate(${view.pan.x}px, ${view.pan.y}px) scale(${view.zoom})` }}>
          <svg className="flow-editor__edges" width={WORLD.w} height={WORLD.h} aria-hidden="true" focusable="false">
            {connections.strokes}
            {preview && <path d={preview} className="flow-edge flow-edge--preview" />}
          </svg>
          {connections.buttons}
          {flow.nodes.map((node) => (
            <NodeCard
              key={node.id}
              ref={measure}
              node={node}
              ordinal={ordinals.get(node.id)}
              selected={selected === node.id}
              dropTarget={gesture?.kind === "link" && gesture.over === node.id}
              rippleKey={node.type === "task" ? rippleKey : null}
              linkingFrom={keyLink === node.id}
              catalog={catalog}
              agents={agents}
              actions={actions}
            />
          ))}
          <svg className="flow-editor__dots" width={WORLD.w} height={WORLD.h} aria-hidden="true" focusable="false">
            {connections.dots}
          </svg>
        </div>
      </div>
      {picker && pickerNode?.type === "action" && (
        <ChipPicker
          picker={picker}
          node={pickerNode}
          agents={agents}
          catalog={catalog}
          degraded={degraded}
          onClose={() => setPicker(null)}
          onAgent={(agent) => {
            store.update((s) => setAgent(s, picker.nodeId, agent));
            setPicker(null);
          }}
          onReview={(agent) => {
            store.update((s) => setReview(s, picker.nodeId, agent));
            setPicker(null);
          }}
          onModel={(model) => {
            store.update((s) => setModel(s, picker.nodeId, model));
            setPicker(null);
          }}
        />
      )}
      {menu && <ModuleMenu anchor={menu} editingTitle={drillStack[0]?.title ?? flow.title} onInsert={insertModule} onClose={() => setMenu(null)} />}
    </div>
  );
}
