// Every agent as a live network linked by the knowledge domains they share, coloured
// by a lens; the agent list beside it is the keyboard way to every agent.
import { useCallback, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { QueryView } from "../../core/QueryView";
import { LENSES, lensColour, legend, type Lens } from "./atlasRules";
import { ScreenPoints } from "./batchedPaths";
import { atlasLabels, drawAtlas, prepareAtlas } from "./drawAtlas";
import { ForceCanvas, type CanvasControl, type Frame } from "./ForceCanvas";
import { agentDisplayName, agentInitials, modelAlias, scopeLabel } from "../display";
import { useAgentAtlas } from "./queries";
import type { AgentAtlasDoc } from "./records";
import { ATLAS, atlasRadius, centreOn, createSimulation, resolveLinks } from "./simulation";
import { neighbourhood } from "./vaultRules";
import "./knowledge.css";

export interface AgentAtlasProps {
  /** Opens an agent in the registry; without it the registry route is opened with the agent selected. */
  onOpenAgent?: (agentId: string) => void;
}

export function AgentAtlas({ onOpenAgent }: AgentAtlasProps) {
  const atlas = useAgentAtlas();
  const navigate = useNavigate();
  const [lens, setLens] = useState<Lens>("mesh");
  const open = onOpenAgent ?? ((id: string) => navigate(`/agents?id=${encodeURIComponent(id)}`));
  const stats = atlas.data ? `${atlas.data.stats.agents} agents · ${atlas.data.stats.links} shared-domain links` : "—";
  return (
    <section className="kv kv--atlas" aria-label="Agent atlas">
      <header className="kv__top">
        <div className="kv__lenses" role="radiogroup" aria-label="Lens">
          {LENSES.map((l) => (
            <button key={l.key} type="button" role="radio" aria-checked={lens === l.key} className={`kv__lens${lens === l.key ? " kv__lens--on" : ""}`} onClick={() => setLens(l.key)}>
              {l.label}
            </button>
          ))}
        </div>
        <span className="kv__stats" data-testid="atlas-stats">
          {stats}
        </span>
      </header>
      <QueryView query={atlas} loading="Mapping agents…" className="kv__state">
        {(doc) =>
          doc.nodes.length === 0 ? (
            <p className="kv__state">No agents found.</p>
          ) : (
            <AtlasBody key={atlas.dataUpdatedAt} atlas={doc} lens={lens} onOpen={open} />
          )
        }
      </QueryView>
    </section>
  );
}

function AtlasBody({ atlas, lens, onOpen }: { atlas: AgentAtlasDoc; lens: Lens; onOpen(id: string): void }) {
  const [selected, setSelected] = useState(-1);
  const control = useRef<CanvasControl | null>(null);
  const ids = useMemo(() => atlas.nodes.map((n) => n.id), [atlas]);
  const sim = useMemo(() => {
    const links = resolveLinks(
      ids,
      atlas.edges.map((e) => [e.a, e.b] as [string, string]),
    );
    const largest = Math.max(1, ...atlas.nodes.map((n) => n.files));
    return createSimulation(atlas.nodes.map((n) => atlasRadius(n.files, largest)), links, ATLAS);
  }, [atlas, ids]);
  const colours = useMemo(() => atlas.nodes.map((n) => lensColour(n, lens)), [atlas, lens]);
  const names = useMemo(() => atlas.nodes.map((n) => agentDisplayName(n.id)), [atlas]);
  const drawing = useMemo(() => ({ labels: atlasLabels(names), points: new ScreenPoints() }), [names]);
  const scene = useMemo(() => ({ ...drawing, colours, near: (focus: number) => neighbourhood(focus, sim.links) }), [drawing, colours, sim]);
  // A new lens changes only the colours: the simulation keeps running as it is.
  const draw = useCallback((frame: Frame) => drawAtlas(frame, scene), [scene]);
  const prepare = useCallback((frame: Frame) => prepareAtlas(frame, scene), [scene]);
  const index = useMemo(() => new Map(ids.map((id, i) => [id, i])), [ids]);
  const select = (i: number, centre: boolean) => {
    setSelected(i);
    const c = control.current;
    if (centre && c && i >= 0) c.view = centreOn(c.view, sim.bodies[i]);
  };
  const entries = legend(atlas.nodes, lens);
  const node = selected >= 0 ? atlas.nodes[selected] : null;
  const shares = node
    ? atlas.edges
        .filter((e) => e.a === node.id || e.b === node.id)
        .map((e) => ({ other: e.a === node.id ? e.b : e.a, shared: e.shared }))
        .filter((s) => index.has(s.other))
    : [];

  return (
    <div className="kv__body">
      <nav className="kv__tree" aria-label="Agents">
        <h2 className="kv__heading">Agents</h2>
        <ul>
          {atlas.nodes.map((n, i) => (
            <li key={n.id}>
              <button type="button" className={`kv__note${i === selected ? " kv__note--on" : ""}`} aria-current={i === selected ? "true" : undefined} onClick={() => select(i, true)}>
                <span className="kv__dot" style={{ background: colours[i] }} aria-hidden="true" />
                {names[i]}
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <div className="kv__stage">
        <ForceCanvas
          sim={sim}
          selected={selected}
          onSelect={(i) => select(i, false)}
          draw={draw}
          prepare={prepare}
          controlRef={control}
          label={`Network of ${atlas.nodes.length} agents; the agent list reaches every agent.`}
          className="kv__canvas"
        />
        {entries.length > 0 && (
          <ul className="kv__legend" aria-label="Legend">
            {entries.map((e) => (
              <li key={e.label}>
                <span className="kv__dot" style={{ background: e.colour }} aria-hidden="true" />
                {e.label}
              </li>
            ))}
          </ul>
        )}
        <p className="kv__hint">edges = shared knowledge domains · drag to pan · scroll to zoom · click an agent</p>
        {node && (
          <aside className="kv__card" aria-label="Agent">
            <button type="button" className="kv__close" aria-label="Close agent" onClick={() => setSelected(-1)}>
              ×
            </button>
            <div className="kv__avatar" style={{ background: colours[selected] }} aria-hidden="true">
              {agentInitials(node.id)}
            </div>
            <h2 className="kv__card-title">{names[selected]}</h2>
            <div className="kv__muted">
              {modelAlias(node.model) || "—"} · {scopeLabel(node.scope)}
              {node.version ? ` · v${node.version}` : ""}
            </div>
            <dl className="kv__figures">
              <div>
                <dt>Domains</dt>
                <dd>{node.domains.length}</dd>
              </div>
              <div>
                <dt>Files</dt>
                <dd>{node.files}</dd>
              </div>
              <div>
                <dt>Links</dt>
                <dd>{shares.length}</dd>
              </div>
            </dl>
            <h3 className="kv__sub">Knowledge domains</h3>
            <ul className="kv__chips">
              {node.domains.map((d) => (
                <li key={d}>{d}</li>
              ))}
            </ul>
            {shares.length > 0 && (
              <>
                <h3 className="kv__sub">Shares domains with</h3>
                <ul className="kv__linked">
                  {shares.map((s) => {
                    const j = index.get(s.other)!;
                    return (
                      <li key={s.other}>
                        <button type="button" className="kv__note" onClick={() => select(j, true)}>
                          <span className="kv__dot" style={{ background: colours[j] }} aria-hidden="true" />
                          {names[j]} <span className="kv__muted">{s.shared.join(", ")}</span>
                        </button>
                      </li>
                    );
                  })}
                </ul>
              </>
            )}
            <button type="button" className="btn kv__open" onClick={() => onOpen(node.id)}>
              Open in registry →
            </button>
          </aside>
        )}
      </div>
    </div>
  );
}
