// One connection of the editor's canvas: its stroke and a wider invisible hit area, its travelling
// dot (drawn on a layer of its own), and the remove button at its middle. Memoised on plain
// values, so a drag step redraws only the connections of the card that moves.
import { memo } from "react";
import type { Point } from "../graph/flowEdges";

interface EdgeProps {
  index: number;
  d: string;
  colour: string;
  onRemove: (index: number) => void;
}

export const FlowEdgePath = memo(function FlowEdgePath({ index, d, colour, onRemove }: EdgeProps) {
  return (
    <g>
      <path d={d} className="flow-edge" stroke={colour} />
      <path
        d={d}
        className="flow-edge__hit"
        onPointerDown={(e) => {
          e.stopPropagation();
          onRemove(index);
        }}
      />
    </g>
  );
});

interface DotProps {
  index: number;
  d: string;
  colour: string;
}

/** The dot travelling along a connection; its speed and start are staggered by the connection's index. */
export const FlowEdgeDot = memo(function FlowEdgeDot({ index, d, colour }: DotProps) {
  return (
    <circle r="3" fill={colour} className="flow-edge__dot">
      <animateMotion dur={`${2.6 + 0.25 * index}s`} begin={`${0.3 * index}s`} repeatCount="indefinite" path={d} />
    </circle>
  );
});

interface RemoveProps {
  index: number;
  x: number;
  y: number;
  name: string;
  onRemove: (index: number) => void;
}

export const EdgeRemoveButton = memo(function EdgeRemoveButton({ index, x, y, name, onRemove }: RemoveProps) {
  return (
    <button
      type="button"
      className="flow-edge__remove"
      style={{ left: x, top: y }}
      aria-label={name}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={() => onRemove(index)}
    >
      ×
    </button>
  );
});

/** Where a connection's remove button sits: halfway between its ends. */
export const midpoint = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
