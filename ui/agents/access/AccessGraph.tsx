import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { ProblemBanner } from "../../core/ProblemBanner";
import { QueryView } from "../../core/QueryView";
import { useProjectIntegrations, useProjects } from "../../org/projects/queries";
import { agentColour, agentDisplayName, agentInitials } from "../display";
import { agentKeys } from "../keys";
import { useAgentAccess } from "../queries";
import type { AccessResource, AccessTrack } from "../records";
import { AccessInspector } from "./AccessInspector";
import {
  CLICK_SLOP_PX,
  DEFAULT_STAGE,
  START_ZOOM,
  focusOn,
  resourcePosition,
  ringRadius,
  trackAngle,
  trackPosition,
  zoomAbout,
  type Point,
  type View,
} from "./geometry";
import { filterTracks, grantedCount, nextMode, openResources, resourceLevel, trackColour, trackInitials, trackLevel, trackList, type Level } from "./levels";
import { ResourceGlyph } from "./ResourceGlyph";
import { useAccessWriter } from "./useAccessWriter";
import "./access.css";

const LEVEL_TEXT: Record<Level, string> = { none: "—", r: "r", w: "w" };

function Spoke({ from, to, level, open, dimmed, period }: { from: Point; to: Point; level: Level; open: boolean; dimmed: boolean; period: number }) {
  const cls = `spoke spoke--${open && level === "none" ? "open" : level}${dimmed ? " is-dimmed" : ""}`;
  const moving = open || (level !== "none" && !dimmed);
  return (
    <g className={cls}>
      <line x1={from.x} y1={from.y} x2={to.x} y2={to.y} />
      {moving && (
        <circle r={3} className="spoke__dot">
          <animateMotion dur={`${period}s`} repeatCount="indefinite" path={`M${from.x},${from.y} L${to.x},${to.y}`} />
        </circle>
      )}
    </g>
  );
}

export function AccessGraph({ agentId, onClose }: { agentId: string; onClose: () => void }) {
  const access = useAgentAccess(agentId);
  const projects = useProjects();
  const doc = access.data;
  const tracks = useMemo(() => trackList(doc, projects.data?.projects ?? []), [doc, projects.data]);
  const [openKey, setOpenKey] = useState<string | null>(null);
  const [filter, setFilter] = useState("");
  const [view, setView] = useState<View>({ zoom: START_ZOOM, pan: { x: 0, y: 0 } });
  const [stage, setStage] = useState(DEFAULT_STAGE);
  const stageRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{ x: number; y: number; moved: number; pan: Point } | null>(null);
  const writer = useAccessWriter(agentId, doc);

  const openIndex = tracks.findIndex((t) => t.key === openKey);
  const openTrack: AccessTrack | null = openIndex >= 0 ? tracks[openIndex]! : null;
  const integrations = useProjectIntegrations(openTrack?.key, agentKeys.accessResources(openTrack?.key));
  const resources: AccessResource[] = openTrack ? openResources(openTrack, integrations.data as AccessResource[] | undefined) : [];
  const visible = useMemo(() => new Set(filterTracks(tracks, filter).map((t) => t.track.key)), [tracks, filter]);

  useEffect(() => {
    const el = stageRef.current;
    if (!el) return;
    const measure = () => {
      if (el.clientWidth > 0 && el.clientHeight > 0) setStage({ width: el.clientWidth, height: el.clientHeight });
    };
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const box = el.getBoundingClientRect();
      const pointer = { x: e.clientX - box.left - box.width / 2, y: e.clientY - box.top - box.height / 2 };
      setView((v) => zoomAbout(v, e.deltaY < 0 ? 1.08 : 1 / 1.08, pointer));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      observer?.disconnect();
      el.removeEventListener("wheel", onWheel);
    };
  }, [access.isSuccess]);

  const radius = ringRadius(stage.width, stage.height);
  const n = tracks.length;
  const name = agentDisplayName(agentId);

  const onStageDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    // Only the empty stage pans; nodes and controls keep their presses.
    if (e.target !== e.currentTarget) return;
    drag.current = { x: e.clientX, y: e.clientY, moved: 0, pan: view.pan };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onStageMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    d.moved = Math.max(d.moved, Math.hypot(dx, dy));
    setView((v) => ({ ...v, pan: { x: d.pan.x + dx, y: d.pan.y + dy } }));
  };
  const onStageUp = () => {
    const d = drag.current;
    drag.current = null;
    if (d && d.moved < CLICK_SLOP_PX) setOpenKey(null);
  };

  const focusTrack = (key: string) => {
    const i = tracks.findIndex((t) => t.key === key);
    if (i < 0) return;
    setOpenKey(key);
    setView((v) => focusOn(v, trackPosition(i, n, radius)));
  };

  return (
    <div className="access-graph" role="region" aria-label="Access graph">
      <header className="access-graph__bar">
        <button type="button" className="agents-button" onClick={onClose}>
          ‹ Registry
        </button>
        <h2>
          Access graph <span className="agents-muted">· {name}</span>
        </h2>
        <ul className="access-legend" aria-label="Legend">
          <li className="access-legend__r">read</li>
          <li className="access-legend__w">write</li>
          <li className="access-legend__none">no access</li>
        </ul>
      </header>
      <QueryView query={access} loading="Loading access…" className="agents-muted">
        {() => (
          <div className="access-graph__body">
            <aside className="access-tools" aria-label="Tracks">
              <input
                type="search"
                className="agents-search"
                placeholder="Filter tracks…"
                aria-label="Filter tracks"
                value={filter}
                onChange={(e) => setFilter(e.target.value)}
              />
              {visible.size === 0 ? (
                <p className="agents-muted">no matches</p>
              ) : (
                <ul className="access-tools__list">
                  {filterTracks(tracks, filter).map(({ track, index }) => {
                    const level = trackLevel(doc, track);
                    return (
                      <li key={track.key}>
                        <button type="button" className={`access-tools__row${track.key === openKey ? " is-open" : ""}`} onClick={() => focusTrack(track.key)}>
                          <span className="access-dot" style={{ background: level === "none" ? "#666" : trackColour(index) }} aria-hidden="true" />
                          <span className="access-tools__name">{track.name}</span>
                          <span className="access-tools__level" aria-label={`level ${level}`}>
                            {LEVEL_TEXT[level]}
                          </span>
                        </button>
                      </li>
                    );
                  })}
                </ul>
              )}
              <p className="agents-muted access-tools__hint">
                Click a track to <em>open it</em> · drag to pan · scroll to zoom · resources cycle on click
              </p>
            </aside>
            <div className="access-graph__main">
              {writer.error ? <ProblemBanner error={writer.error} /> : null}
              <div
                ref={stageRef}
                className="access-stage"
                onPointerDown={onStageDown}
                onPointerMove={onStageMove}
                onPointerUp={onStageUp}
                onPointerCancel={() => (drag.current = null)}
              >
                <div
                  className="access-stage__world"
                  style={{ transform: `translate(${stage.width / 2 + view.pan.x}px, ${stage.height / 2 + view.pan.y}px) scale(${view.zoom})` }}
                >
                  <svg className="access-stage__lines" width="1" height="1" aria-hidden="true">
                    {tracks.map((t, i) => (
                      <Spoke
                        key={t.key}
                        from={{ x: 0, y: 0 }}
                        to={trackPosition(i, n, radius)}
                        level={trackLevel(doc, t)}
                        open={t.key === openKey}
                        dimmed={(openKey !== null && t.key !== openKey) || !visible.has(t.key)}
                        period={2.2 + 0.18 * i}
                      />
                    ))}
                    {openTrack &&
                      resources.map((r, j) => {
                        const at = trackPosition(openIndex, n, radius);
                        return (
                          <Spoke
                            key={r.name}
                            from={at}
                            to={resourcePosition(at, trackAngle(openIndex, n), j, resources.length)}
                            level={resourceLevel(writer.modeNow(openTrack.key, r.name))}
                            open={false}
                            dimmed={false}
                            period={1.5 + 0.18 * j}
                          />
                        );
                      })}
                  </svg>
                  <div className="access-core" style={{ left: 0, top: 0 }}>
                    <span className="access-core__badge" style={{ background: agentColour(agentId) }} aria-hidden="true">
                      {agentInitials(agentId)}
                    </span>
                    <span className="access-core__name">{name}</span>
                  </div>
                  {tracks.map((t, i) => {
                    const at = trackPosition(i, n, radius);
                    const level = trackLevel(doc, t);
                    const counts = grantedCount(doc, t);
                    const open = t.key === openKey;
                    return (
                      <div
                        key={t.key}
                        className={`access-node access-track${level !== "none" ? " is-marked" : ""}${open ? " is-open" : ""}${visible.has(t.key) ? "" : " is-dimmed"}`}
                        style={{ left: at.x, top: at.y }}
                      >
                        <button
                          type="button"
                          className="access-track__chip"
                          style={{ borderColor: trackColour(i), background: level === "none" ? undefined : trackColour(i) }}
                          aria-expanded={open}
                          aria-label={`${t.name}: ${level === "none" ? "no access" : `${counts.granted}/${counts.total}`}`}
                          onClick={() => (open ? setOpenKey(null) : setOpenKey(t.key))}
                        >
                          {trackInitials(t.name)}
                        </button>
                        <span className="access-track__name">{t.name}</span>
                        <span className="access-track__count">{level === "none" ? "no access" : `${counts.granted}/${counts.total}`}</span>
                      </div>
                    );
                  })}
                  {openTrack &&
                    resources.map((r, j) => {
                      const at = resourcePosition(trackPosition(openIndex, n, radius), trackAngle(openIndex, n), j, resources.length);
                      const mode = writer.modeNow(openTrack.key, r.name);
                      return (
                        <button
                          key={r.name}
                          type="button"
                          className={`access-node access-resource access-resource--${resourceLevel(mode)}`}
                          style={{ left: at.x, top: at.y }}
                          title={`${r.name} · ${r.detail} — click to cycle`}
                          aria-label={`${r.name}: ${mode}`}
                          onClick={() => void writer.send(openTrack.key, r.name, nextMode(mode))}
                        >
                          <ResourceGlyph icon={r.icon} />
                          <span>{r.name}</span>
                        </button>
                      );
                    })}
                </div>
                <div className="access-zoom" role="group" aria-label="Zoom">
                  <button type="button" aria-label="Zoom out" onClick={() => setView((v) => zoomAbout(v, 1 / 1.18, { x: 0, y: 0 }))}>
                    −
                  </button>
                  <button type="button" aria-label="Reset view" onClick={() => setView({ zoom: START_ZOOM, pan: { x: 0, y: 0 } })}>
                    ⊡
                  </button>
                  <button type="button" aria-label="Zoom in" onClick={() => setView((v) => zoomAbout(v, 1.18, { x: 0, y: 0 }))}>
                    +
                  </button>
                </div>
              </div>
            </div>
            {openTrack && (
              <AccessInspector
                track={openTrack}
                resources={resources}
                modeOf={(r) => writer.modeNow(openTrack.key, r)}
                onSet={(r, mode) => void writer.send(openTrack.key, r, mode)}
                onSetAll={(mode) => void writer.setAll(openTrack.key, resources, mode)}
                onClose={() => setOpenKey(null)}
              />
            )}
          </div>
        )}
      </QueryView>
    </div>
  );
}
