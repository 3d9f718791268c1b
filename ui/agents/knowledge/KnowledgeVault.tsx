// An agent's knowledge vault: a live network of its linked notes, with the folder
// tree (also the keyboard way to every note), a search and the selected note's card.
import { useCallback, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { QueryView } from "../../core/QueryView";
import { ForceCanvas, type CanvasControl, type Frame } from "./ForceCanvas";
import { ScreenPoints } from "./batchedPaths";
import { drawVault, prepareVault, vaultLabels } from "./drawVault";
import { NoteStamps } from "./noteStamps";
import { agentDisplayName } from "../display";
import { useKnowledgeGraph } from "./queries";
import type { KnowledgeGraph } from "./records";
import { VAULT, centreOn, createSimulation, degrees, resolveLinks, vaultRadius, zoomAbout } from "./simulation";
import { filterActive, groupByFolder, neighbourhood, noteMatches, plural, vaultGrid } from "./vaultRules";
import "./knowledge.css";

export interface KnowledgeVaultProps {
  agentId: string;
  /** The agent's name from the registry, when known. */
  agentName?: string | null;
  /** Closes the vault; without it "‹ Registry" goes to the registry. */
  onClose?: () => void;
}

export function KnowledgeVault({ agentId, agentName, onClose }: KnowledgeVaultProps) {
  const graph = useKnowledgeGraph(agentId);
  const navigate = useNavigate();
  const [search, setSearch] = useState("");
  const close = onClose ?? (() => navigate("/agents"));
  const stats = graph.data ? `${graph.data.stats.notes} notes · ${graph.data.stats.links} links` : "—";

  return (
    <section className="kv" aria-label="Knowledge vault">
      <header className="kv__top">
        <button type="button" className="btn kv__back" onClick={close}>
          ‹ Registry
        </button>
        <h1 className="kv__title">
          Knowledge vault <span className="kv__muted">· {agentDisplayName(agentId, agentName)}</span>
        </h1>
        <input
          className="kv__search"
          type="search"
          placeholder="Search notes…"
          aria-label="Search notes"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <span className="kv__stats" data-testid="vault-stats">
          {stats}
        </span>
      </header>
      <QueryView query={graph} loading="Reading vault…" className="kv__state">
        {(doc) =>
          doc.notes.length === 0 ? (
            <p className="kv__state">No knowledge vault on disk for this agent yet.</p>
          ) : (
            <VaultBody key={graph.dataUpdatedAt} graph={doc} search={search} />
          )
        }
      </QueryView>
    </section>
  );
}

function VaultBody({ graph, search }: { graph: KnowledgeGraph; search: string }) {
  const [selected, setSelected] = useState(-1);
  const [folder, setFolder] = useState<string | null>(null);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const control = useRef<CanvasControl | null>(null);

  const ids = useMemo(() => graph.notes.map((n) => n.id), [graph]);
  const sim = useMemo(() => {
    const links = resolveLinks(ids, graph.links as [string, string][]);
    const deg = degrees(ids.length, links);
    return createSimulation(graph.notes.map((n, i) => vaultRadius(n.hub, deg[i])), links, VAULT);
  }, [graph, ids]);
  const indexOf = useMemo(() => new Map(ids.map((id, i) => [id, i])), [ids]);
  const groups = useMemo(() => groupByFolder(graph.folders, graph.notes), [graph]);
  const filter = { search, folder };
  const matches = filterActive(filter) ? graph.notes.map((n) => noteMatches(n, filter)) : null;
  const matchKey = matches?.join("") ?? "";
  // The label sheet, the note stamps and the position buffers live as long as the vault; a search keeps them.
  const drawing = useMemo(() => ({ labels: vaultLabels(graph.notes.map((n) => n.title)), points: new ScreenPoints(), stamps: new NoteStamps() }), [graph]);
  const scene = useMemo(
    () => ({
      ...drawing,
      hubs: graph.notes.map((n) => n.hub),
      matches,
      near: (focus: number) => neighbourhood(focus, sim.links),
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the match list is compared by value
    [graph, sim, drawing, matchKey],
  );
  const draw = useCallback((frame: Frame) => drawVault(frame, scene), [scene]);
  const prepare = useCallback((frame: Frame) => prepareVault(frame, scene), [scene]);

  const select = (i: number, centre: boolean) => {
    setSelected(i);
    const c = control.current;
    if (centre && c && i >= 0) c.view = centreOn(c.view, sim.bodies[i]);
  };
  const toggleFolder = (key: string) => {
    setOpen((prev) => {
      const next = new Set(prev);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
    setFolder((f) => (f === key ? null : key));
  };
  const zoom = (factor: number) => {
    const c = control.current;
    if (c) c.view = zoomAbout(c.view, factor, c.width / 2, c.height / 2, c.width, c.height, VAULT);
  };
  const note = selected >= 0 ? graph.notes[selected] : null;

  return (
    <div className="kv__body">
      <nav className="kv__tree" aria-label="Vault folders">
        <h2 className="kv__heading">Vault</h2>
        <ul>
          {groups.map((g) => (
            <li key={g.key}>
              <button
                type="button"
                className={`kv__folder${folder === g.key ? " kv__folder--on" : ""}`}
                aria-expanded={open.has(g.key)}
                aria-pressed={folder === g.key}
                onClick={() => toggleFolder(g.key)}
              >
                <span>{g.label}</span>
                <span className="kv__count">{g.count}</span>
              </button>
              {open.has(g.key) && (
                <ul className="kv__notes">
                  {g.notes.map((n) => (
                    <li key={n.id}>
                      <button
                        type="button"
                        className={`kv__note${graph.notes[selected]?.id === n.id ? " kv__note--on" : ""}`}
                        aria-current={graph.notes[selected]?.id === n.id ? "true" : undefined}
                        onClick={() => select(indexOf.get(n.id) ?? -1, true)}
                      >
                        {n.title}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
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
          grid={vaultGrid}
          controlRef={control}
          label={`Network of ${plural(graph.notes.length, "note")}; the folder list reaches every note.`}
          className="kv__canvas"
        />
        <div className="kv__zoom" role="group" aria-label="Zoom">
          <button type="button" className="btn" aria-label="Zoom out" onClick={() => zoom(1 / 1.15)}>
            −
          </button>
          <button type="button" className="btn" aria-label="Fit" onClick={() => control.current?.refit()}>
            ⊡
          </button>
          <button type="button" className="btn" aria-label="Zoom in" onClick={() => zoom(1.15)}>
            +
          </button>
        </div>
        <p className="kv__hint">drag to pan · scroll to zoom · click a note</p>
        {note && <NoteCard graph={graph} index={selected} neighbours={[...neighbourhood(selected, sim.links)].filter((i) => i !== selected)} onSelect={(i) => select(i, true)} onClose={() => setSelected(-1)} />}
      </div>
    </div>
  );
}

function NoteCard({
  graph,
  index,
  neighbours,
  onSelect,
  onClose,
}: {
  graph: KnowledgeGraph;
  index: number;
  neighbours: number[];
  onSelect(i: number): void;
  onClose(): void;
}) {
  const note = graph.notes[index];
  const refs = note.refs ?? [];
  return (
    <aside className="kv__card" aria-label="Note">
      <button type="button" className="kv__close" aria-label="Close note" onClick={onClose}>
        ×
      </button>
      <div className="kv__muted">{note.folder}</div>
      <h2 className="kv__card-title">{note.title}</h2>
      <div className="kv__muted">
        {plural(neighbours.length, "link")} · {plural(refs.length, "agent ref")}
      </div>
      <p className="kv__excerpt">{note.excerpt || "No prose excerpt."}</p>
      <code className="kv__path">{note.path}</code>
      {refs.length > 0 && (
        <>
          <h3 className="kv__sub">Referenced agents</h3>
          <ul className="kv__refs">
            {refs.map((r) => (
              <li key={r}>{agentDisplayName(r)}</li>
            ))}
          </ul>
        </>
      )}
      {neighbours.length > 0 && (
        <>
          <h3 className="kv__sub">Linked notes</h3>
          <ul className="kv__linked">
            {neighbours.slice(0, 10).map((i) => (
              <li key={i}>
                <button type="button" className="kv__note" onClick={() => onSelect(i)}>
                  {graph.notes[i].title || graph.notes[i].id}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </aside>
  );
}
