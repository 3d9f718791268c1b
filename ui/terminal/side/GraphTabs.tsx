// The two graph tabs of the side panel: the shown session's branches with the sessions it
// dispatched, and every work session of the workspace laid out by repository.
import type { SessionGraph, WorkSession } from "../wire/records";
import { branchRows, childRows, dotY, LANES, ROW_GAP, workspaceRows, type Role } from "./graphRows";

const lane = (n: number) => LANES[n] ?? LANES[0];
/** The drawing is as wide as its outermost lane, and the rows' text starts just after it. */
const drawnWidth = (lanes: readonly number[]) => lane(Math.max(0, ...lanes)) + 14;

function Dot({ x, y, role, r = 5, ring = false, pulse = false }: { x: number; y: number; role: Role; r?: number; ring?: boolean; pulse?: boolean }) {
  return (
    <>
      {ring && <circle className="graph-ring" cx={x} cy={y} r={r + 4} data-role={role} />}
      <circle className={pulse ? "graph-dot graph-dot--pulse" : "graph-dot"} cx={x} cy={y} r={r} data-role={role} />
    </>
  );
}

interface AgentsProps {
  slug: string | null;
  graph: SessionGraph | undefined;
  reading: boolean;
  onOpen: (slug: string) => void;
}

export function AgentsTab({ slug, graph, reading, onOpen }: AgentsProps) {
  if (!slug) return <p className="side-quiet">attach a session to see its branches</p>;
  if (!graph) return <p className="side-quiet">{reading ? "reading git…" : "no branches yet"}</p>;
  const rows = branchRows(graph);
  const children = childRows(graph);
  if (rows.length === 0 && children.length === 0) return <p className="side-quiet">no branches yet</p>;
  const height = rows.length * ROW_GAP;
  const width = drawnWidth(rows.map((r) => r.lane));
  return (
    <div className="graph">
      {rows.length > 0 && (
        <div className="graph__block" style={{ height }}>
          <svg className="graph__svg" width={width} height={height} aria-hidden="true">
            {rows.length > 1 && <line className="graph-trunk" x1={lane(0)} y1={dotY(0)} x2={lane(0)} y2={dotY(rows.length - 1)} />}
            {rows.slice(1).map((r, i) => {
              const y = dotY(i + 1);
              const x = lane(r.lane);
              return <path key={r.name} className="graph-edge" data-role={r.role} d={`M ${lane(0)} ${dotY(0)} C ${lane(0)} ${y - ROW_GAP / 2}, ${x} ${y - ROW_GAP / 2}, ${x} ${y}`} />;
            })}
            {rows.map((r, i) => (
              <Dot key={r.name} x={lane(r.lane)} y={dotY(i)} role={r.role} r={i === 0 ? 7 : 5} ring={r.current} />
            ))}
          </svg>
          <ul className="graph__rows" aria-label="branches" style={{ paddingLeft: width + 8 }}>
            {rows.map((r) => (
              <li key={r.name} className="graph__row" aria-current={r.current || undefined}>
                <span className="graph__name">{r.name}</span>
                <span className="graph__sub">{r.subtitle}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {children.length > 0 && (
        <section aria-label="dispatched">
          <h4 className="graph__head">dispatched</h4>
          <ul className="graph__rows graph__rows--children">
            {children.map((c) => (
              <li key={c.slug} className="graph__row">
                <svg className="graph__elbow" width={drawnWidth([1])} height={ROW_GAP} aria-hidden="true">
                  <path className="graph-edge" data-role={c.role} d={`M ${lane(0)} 0 V ${ROW_GAP / 2} H ${lane(1)}`} />
                  <Dot x={lane(1)} y={ROW_GAP / 2} role={c.role} />
                </svg>
                <button type="button" className="graph__open" title="open this session" onClick={() => onOpen(c.slug)}>
                  <span className="graph__name">{c.task}</span>
                  <span className="graph__sub">{c.label}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

interface WorkspaceProps {
  sessions: readonly WorkSession[] | undefined;
  loading: boolean;
  shownSlug: string | null;
  onOpen: (session: WorkSession) => void;
}

export function WorkspaceTab({ sessions, loading, shownSlug, onOpen }: WorkspaceProps) {
  const list = sessions ?? [];
  const rows = workspaceRows(list);
  if (rows.length === 0) return <p className="side-quiet">{loading && list.length === 0 ? "reading sessions…" : "no work sessions yet"}</p>;
  const height = rows.length * ROW_GAP;
  const width = drawnWidth(rows.map((r) => r.lane));
  return (
    <div className="graph">
      <div className="graph__block" style={{ height }}>
        <svg className="graph__svg" width={width} height={height} aria-hidden="true">
          {rows.map((r, i) => (r.joined ? <line key={`l-${r.slug}`} className="graph-trunk" x1={lane(r.lane)} y1={dotY(i - 1)} x2={lane(r.lane)} y2={dotY(i)} /> : null))}
          {rows.map((r, i) => (
            <Dot key={r.slug} x={lane(r.lane)} y={dotY(i)} role={r.role} ring={r.slug === shownSlug} pulse={r.live} />
          ))}
        </svg>
        <ul className="graph__rows" aria-label="work sessions" style={{ paddingLeft: width + 8 }}>
          {rows.map((r) => {
            const session = list.find((s) => s.slug === r.slug)!;
            return (
              <li key={r.slug} className="graph__row" aria-current={r.slug === shownSlug || undefined}>
                <button type="button" className="graph__open" disabled={!r.opens} onClick={() => onOpen(session)}>
                  <span className="graph__name">{r.slug}</span>
                  <span className="graph__sub">{r.subtitle}</span>
                </button>
              </li>
            );
          })}
        </ul>
      </div>
    </div>
  );
}

/** The swatches of a graph tab's legend. */
export function Swatches({ names }: { names: ReadonlyArray<[string, Role]> }) {
  return (
    <span className="graph-swatches">
      {names.map(([name, role]) => (
        <span key={name} className="graph-swatch">
          <svg width="10" height="10" aria-hidden="true">
            <circle className="graph-dot" cx="5" cy="5" r="4" data-role={role} />
          </svg>{" "}
          {name}
        </span>
      ))}
    </span>
  );
}
