import { useId, useState, type PointerEvent } from "react";
import { formatNumber } from "./numbers";
import {
  axisOf,
  DONUT,
  donutSlices,
  DONUT_PALETTE,
  labelStep,
  linePointX,
  nearestIndex,
  PLOT,
  scaleOf,
  sparkPoints,
  trendLine,
} from "./geometry";
import type { BarsSpec, ColumnsSpec, DonutSpec, LineSpec, ScatterSpec, SparksSpec } from "./spec";

const W = PLOT.width;
const H = PLOT.height;
const LEFT = PLOT.left;
const RIGHT = W - PLOT.right;

function pointerX(e: PointerEvent<SVGSVGElement>): number {
  const r = e.currentTarget.getBoundingClientRect();
  return r.width > 0 ? ((e.clientX - r.left) * W) / r.width : 0;
}

function GridLines({ ticks, y }: { ticks: number[]; y: (v: number) => number }) {
  return (
    <g className="hcxch-grid">
      {ticks.map((t, i) => (
        <g key={i}>
          <line x1={LEFT} x2={RIGHT} y1={y(t)} y2={y(t)} />
          <text x={LEFT - 8} y={y(t)} textAnchor="end" dominantBaseline="central">
            {formatNumber(t)}
          </text>
        </g>
      ))}
    </g>
  );
}

const steps = (min: number, max: number, parts: number, from = 0) =>
  Array.from({ length: parts - from + 1 }, (_, i) => min + ((max - min) * (i + from)) / parts);

export function LineChart({ spec }: { spec: LineSpec }) {
  const gradient = useId().replace(/:/g, "");
  const [hover, setHover] = useState<number | null>(null);
  const n = spec.y.length;
  const bottom = H - 42;
  const axis = axisOf(spec.y);
  const y = scaleOf(axis, bottom, PLOT.top);
  const labels = spec.x && spec.x.length === n ? spec.x.map(String) : spec.y.map((_, i) => String(i));
  const pts = spec.y.map((v, i) => [linePointX(i, n), y(v)] as const);
  const line = pts.map(([px, py], i) => `${i ? "L" : "M"}${px},${py}`).join(" ");
  const area = `${line} L${pts[n - 1]![0]},${bottom} L${pts[0]![0]},${bottom} Z`;
  const k = labelStep(n);
  return (
    <svg
      className="hcxch-svg"
      viewBox={`0 0 ${W} ${H}`}
      role="img"
      aria-label={spec.title ?? "line chart"}
      onPointerMove={(e) => setHover(nearestIndex(pointerX(e), n))}
      onPointerLeave={() => setHover(null)}
    >
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#36A5FD" stopOpacity="0.38" />
          <stop offset="1" stopColor="#36A5FD" stopOpacity="0" />
        </linearGradient>
      </defs>
      <GridLines ticks={steps(axis.min, axis.max, 5)} y={y} />
      <path className="hcxch-area" d={area} fill={`url(#${gradient})`} />
      <path className="hcxch-line" d={line} />
      {labels.map((label, i) =>
        i % k === 0 ? (
          <text key={i} className="hcxch-label" x={pts[i]![0]} y={bottom + 16} textAnchor="middle">
            {label}
          </text>
        ) : null,
      )}
      {spec.xLabel && (
        <text className="hcxch-axis-label" x={LEFT + (RIGHT - LEFT) / 2} y={H - 6} textAnchor="middle">
          {spec.xLabel}
        </text>
      )}
      {spec.yLabel && (
        <text className="hcxch-axis-label" transform={`translate(12 ${PLOT.top + (bottom - PLOT.top) / 2}) rotate(-90)`} textAnchor="middle">
          {spec.yLabel}
        </text>
      )}
      {hover !== null && (
        <g className="hcxch-hover">
          <line x1={pts[hover]![0]} x2={pts[hover]![0]} y1={PLOT.top} y2={bottom} />
          <circle cx={pts[hover]![0]} cy={pts[hover]![1]} r={4} />
          <text
            className="hcxch-tip"
            x={Math.min(RIGHT - 4, Math.max(LEFT + 4, pts[hover]![0]))}
            y={Math.max(PLOT.top + 10, pts[hover]![1] - 12)}
            textAnchor={pts[hover]![0] > W / 2 ? "end" : "start"}
          >
            {`${labels[hover]} · ${formatNumber(spec.y[hover]!)}`}
          </text>
        </g>
      )}
    </svg>
  );
}

export function ColumnsChart({ spec }: { spec: ColumnsSpec }) {
  const [hover, setHover] = useState<number | null>(null);
  const values = spec.items.map(([, v]) => v);
  const bottom = H - 30;
  const axis = axisOf(values);
  const y = scaleOf(axis, bottom, PLOT.top);
  const slot = (RIGHT - LEFT) / spec.items.length;
  const width = Math.min(44, slot * 0.62);
  const largest = Math.max(...values);
  const zero = y(0);
  return (
    <svg className="hcxch-svg" viewBox={`0 0 ${W} ${H}`} role="img" aria-label={spec.title ?? "column chart"}>
      <GridLines ticks={steps(axis.min, axis.max, 4)} y={y} />
      {spec.items.map(([label, v], i) => {
        const cx = LEFT + slot * i + slot / 2;
        const top = Math.min(y(v), zero);
        const h = Math.abs(zero - y(v));
        const r = Math.min(3, h / 2, width / 2);
        const x0 = cx - width / 2;
        // Rounded at the end away from zero.
        const d =
          v >= 0
            ? `M${x0},${zero} V${top + r} Q${x0},${top} ${x0 + r},${top} H${x0 + width - r} Q${x0 + width},${top} ${x0 + width},${top + r} V${zero} Z`
            : `M${x0},${zero} V${top + h - r} Q${x0},${top + h} ${x0 + r},${top + h} H${x0 + width - r} Q${x0 + width},${top + h} ${x0 + width},${top + h - r} V${zero} Z`;
        return (
          <g key={i} onPointerEnter={() => setHover(i)} onPointerLeave={() => setHover(null)}>
            <rect x={cx - slot / 2} y={PLOT.top} width={slot} height={bottom - PLOT.top} fill="transparent" />
            <path d={d} fill={v === largest ? "#BADDFE" : "rgba(1,123,241,.75)"} className={hover === i ? "hcxch-col hcxch-col--hover" : "hcxch-col"} />
            <text className="hcxch-label" x={cx} y={bottom + 16} textAnchor="middle">
              {label}
            </text>
            {hover === i && (
              <text className="hcxch-tip" x={cx} y={Math.max(PLOT.top + 10, top - 8)} textAnchor="middle">
                {`${label} · ${formatNumber(v)}`}
              </text>
            )}
          </g>
        );
      })}
      <line className="hcxch-base" x1={LEFT} x2={RIGHT} y1={zero} y2={zero} />
    </svg>
  );
}

export function ScatterChart({ spec }: { spec: ScatterSpec }) {
  const [hover, setHover] = useState<number | null>(null);
  const bottom = H - 30;
  const xAxis = axisOf(spec.points.map(([x]) => x));
  const yAxis = axisOf(spec.points.map(([, v]) => v));
  const x = scaleOf(xAxis, LEFT, RIGHT);
  const y = scaleOf(yAxis, bottom, PLOT.top);
  const trend = spec.trend ? trendLine(spec.points) : null;
  const xs = spec.points.map(([px]) => px);
  const lo = Math.min(...xs);
  const hi = Math.max(...xs);
  return (
    <svg className="hcxch-svg" viewBox={`0 0 ${W} ${H}`} role="img" aria-label={spec.title ?? "scatter chart"}>
      <GridLines ticks={steps(yAxis.min, yAxis.max, 4, 1)} y={y} />
      {steps(xAxis.min, xAxis.max, 4).map((t, i) => (
        <text key={i} className="hcxch-label" x={x(t)} y={bottom + 16} textAnchor="middle">
          {formatNumber(t)}
        </text>
      ))}
      <line className="hcxch-base" x1={LEFT} x2={RIGHT} y1={y(Math.max(0, yAxis.min))} y2={y(Math.max(0, yAxis.min))} />
      <line className="hcxch-base" x1={x(Math.max(0, xAxis.min))} x2={x(Math.max(0, xAxis.min))} y1={PLOT.top} y2={bottom} />
      {trend && <line className="hcxch-trend" x1={x(lo)} y1={y(trend.a * lo + trend.b)} x2={x(hi)} y2={y(trend.a * hi + trend.b)} />}
      {spec.points.map(([px, py], i) => (
        <circle
          key={i}
          className="hcxch-dot"
          cx={x(px)}
          cy={y(py)}
          r={hover === i ? 6 : 4}
          onPointerEnter={() => setHover(i)}
          onPointerLeave={() => setHover(null)}
        />
      ))}
      {hover !== null && (
        <text className="hcxch-tip" x={x(spec.points[hover]![0])} y={y(spec.points[hover]![1]) - 12} textAnchor="middle">
          {`${formatNumber(spec.points[hover]![0])} · ${formatNumber(spec.points[hover]![1])}`}
        </text>
      )}
    </svg>
  );
}

export function DonutChart({ spec }: { spec: DonutSpec }) {
  const [hover, setHover] = useState<number | null>(null);
  const c = DONUT.size / 2;
  const circumference = 2 * Math.PI * DONUT.radius;
  const slices = donutSlices(spec.items.map(([, v]) => v));
  return (
    <div className="hcxch-donut">
      <svg className="hcxch-ring" viewBox={`0 0 ${DONUT.size} ${DONUT.size}`} role="img" aria-label={spec.title ?? "donut chart"}>
        <circle cx={c} cy={c} r={DONUT.radius} className="hcxch-ring-track" strokeWidth={DONUT.width} fill="none" />
        {slices.map((s) => (
          <circle
            key={s.index}
            cx={c}
            cy={c}
            r={DONUT.radius}
            fill="none"
            stroke={s.colour}
            strokeWidth={hover === s.index ? DONUT.width + 3 : DONUT.width}
            strokeDasharray={`${s.length} ${circumference}`}
            strokeDashoffset={-s.start}
            transform={`rotate(-90 ${c} ${c})`}
            onPointerEnter={() => setHover(s.index)}
            onPointerLeave={() => setHover(null)}
          />
        ))}
        <text className="hcxch-center" x={c} y={spec.centerSub ? c - 4 : c} textAnchor="middle" dominantBaseline="central">
          {hover !== null ? formatNumber(spec.items[hover]![1]) : (spec.center ?? "")}
        </text>
        {(spec.centerSub || hover !== null) && (
          <text className="hcxch-center-sub" x={c} y={c + 13} textAnchor="middle" dominantBaseline="central">
            {hover !== null ? spec.items[hover]![0] : spec.centerSub}
          </text>
        )}
      </svg>
      <ul className="hcxch-legend">
        {spec.items.map(([label, v], i) => (
          <li key={i} className={hover === i ? "hcxch-legend-on" : undefined} onPointerEnter={() => setHover(i)} onPointerLeave={() => setHover(null)}>
            <span className="hcxch-swatch" style={{ background: DONUT_PALETTE[i % DONUT_PALETTE.length] }} />
            <span className="hcxch-legend-label">{label}</span>
            <span className="hcxch-legend-value">{formatNumber(v)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function BarsChart({ spec }: { spec: BarsSpec }) {
  const largest = Math.max(...spec.items.map(([, v]) => v));
  const denominator = largest === 0 ? 1 : largest;
  return (
    <ul className="hcxch-bars">
      {spec.items.map(([label, v], i) => {
        const share = Math.min(100, Math.max(0, (v / denominator) * 100));
        return (
          <li key={i} className={v === largest ? "hcxch-bar hcxch-bar--max" : "hcxch-bar"}>
            <span className="hcxch-bar-label">{label}</span>
            <span className="hcxch-bar-track">
              <span className="hcxch-bar-fill" style={{ width: `${share.toFixed(1)}%` }} />
            </span>
            <span className="hcxch-bar-value">{spec.unit ? `${formatNumber(v)} ${spec.unit}` : formatNumber(v)}</span>
          </li>
        );
      })}
    </ul>
  );
}

export function SparksChart({ spec }: { spec: SparksSpec }) {
  return (
    <div className="hcxch-sparks">
      {spec.items.map((item, i) => {
        const pts = sparkPoints(item.points);
        const last = pts[pts.length - 1]!;
        return (
          <div key={i} className="hcxch-spark">
            <div className="hcxch-spark-label">{item.label}</div>
            <div className="hcxch-spark-value">
              {item.value}
              {item.delta !== undefined && <em className="hcxch-spark-delta">{item.delta}</em>}
            </div>
            <svg className="hcxch-spark-line" viewBox="-3 -1 146 26" role="img" aria-label={item.label}>
              <polyline points={pts.map((p) => p.join(",")).join(" ")} />
              <circle cx={last[0]} cy={last[1]} r={2.5} />
            </svg>
          </div>
        );
      })}
    </div>
  );
}
