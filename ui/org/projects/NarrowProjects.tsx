// The narrow layout's project screens: the list grouped by channel, one project's products, and
// one product's capabilities with their epics and runs.
import { useState } from "react";
import { Link, useParams } from "react-router";
import { useSession } from "../../core/useSession";
import { RunCard } from "../../runs/RunCard";
import { useRunList } from "../../runs/queries";
import { readColors } from "../workspaces/channelStore";
import { channelColor } from "../workspaces/rules";
import { StatusChip } from "./EpicBlock";
import { useProjects } from "./queries";
import type { Epic, ProjectSummary } from "./records";
import { readOpenGroups, splitRuns, writeOpenGroups } from "./narrowRules";
import { barPct, capabilitiesOf, epicsUnder, isFlat, plural, productState, productsOf, projectFigures, railGroups, sortEpics } from "./rules";
import "./projects.css";

function ProjectCard({ project }: { project: ProjectSummary }) {
  const f = projectFigures(project);
  return (
    <li>
      <Link className="pj-ncard" to={`/projects/${encodeURIComponent(project.key)}`}>
        <strong>{project.name}</strong>
        <span className="pj-muted">
          {f.products} products · {f.epicsTotal} epics · {f.worktrees} worktrees · {Math.round(f.progress)}%
        </span>
        <span className="pj-bar" aria-hidden="true">
          <span style={{ width: `${barPct(f.progress)}%` }} />
        </span>
      </Link>
    </li>
  );
}

export function NarrowProjectsScreen() {
  const { activeWorkspaceId } = useSession();
  const list = useProjects("all");
  const [open, setOpen] = useState(readOpenGroups);
  if (list.isPending) return <p className="pj-narrow pj-muted">Loading projects…</p>;
  if (list.isError) {
    return (
      <div className="pj-narrow">
        <p className="pj-error">Couldn’t load — check the connection.</p>
        <button type="button" className="btn" onClick={() => void list.refetch()}>
          Retry
        </button>
      </div>
    );
  }
  const projects = list.data.projects;
  if (projects.length === 0) return <p className="pj-narrow pj-muted">No projects in this workspace yet.</p>;
  const groups = railGroups(projects, []);
  const colors = readColors(activeWorkspaceId);
  const flat = isFlat(groups);
  const toggle = (name: string) => {
    const next = { ...open, [name]: !(open[name] ?? true) };
    writeOpenGroups(next);
    setOpen(next);
  };
  return (
    <div className="pj-narrow">
      <h1>{flat ? "Projects" : "Channels"}</h1>
      {flat ? (
        <ul className="pj-ncards">{projects.map((p) => <ProjectCard key={p.key} project={p} />)}</ul>
      ) : (
        groups.map((g) => {
          const name = g.channel ?? "other";
          const isOpen = open[name] ?? true;
          return (
            <section key={name} className="pj-ngroup">
              <button type="button" className="pj-group__toggle" aria-expanded={isOpen} onClick={() => toggle(name)}>
                <span className="pj-dot" style={{ background: g.channel ? channelColor(g.channel, colors) : undefined }} aria-hidden="true" />
                <span>{name}</span>
                <span className="pj-count">{g.projects.length}</span>
              </button>
              {isOpen && <ul className="pj-ncards">{g.projects.map((p) => <ProjectCard key={p.key} project={p} />)}</ul>}
            </section>
          );
        })
      )}
    </div>
  );
}

function useProject(key: string | undefined) {
  const list = useProjects("all");
  return { list, project: list.data?.projects.find((p) => p.key === key) ?? null };
}

export function NarrowProjectScreen() {
  const { projectKey } = useParams();
  const { list, project } = useProject(projectKey);
  if (!project) return <p className="pj-narrow pj-muted">{list.isPending ? "Loading project…" : "Project not found."}</p>;
  const products = productsOf(project);
  return (
    <div className="pj-narrow">
      <h1>{project.name}</h1>
      <h2 className="pj-muted">Products · product ▸ capability ▸ epic</h2>
      {products.length === 0 ? (
        <p className="pj-muted">No products in this project yet.</p>
      ) : (
        <ul className="pj-ncards">
          {products.map((p) => (
            <li key={p.product_id}>
              <Link className="pj-ncard" to={`/projects/${encodeURIComponent(project.key)}/products/${encodeURIComponent(p.product_id)}`}>
                <StatusChip status={productState(p)} />
                <strong>{p.name}</strong>
                <span className="pj-muted">
                  {capabilitiesOf(p).length} capabilities{p.description ? ` · ${p.description}` : ""}
                </span>
              </Link>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function NarrowEpic({ epic, projectKey }: { epic: Epic; projectKey: string }) {
  const runs = useRunList({ epic: epic.id, project: projectKey }, { pollMs: 10_000 });
  const [showFinished, setShowFinished] = useState(false);
  const { open, finished } = splitRuns(runs.runs);
  return (
    <li className="pj-nepic">
      <div className="pj-nepic__head">
        <StatusChip status={epic.status} />
        <span>{epic.id}</span>
        <span className="pj-muted">{Math.round(typeof epic.completion_pct === "number" ? epic.completion_pct : 0)}%</span>
        {epic.worktree?.branch && <span className="pj-worktree">{epic.worktree.branch}</span>}
      </div>
      {open.map((r) => (
        <RunCard key={r.id} run={r} />
      ))}
      {finished.length > 0 && (
        <button type="button" className="pj-link" aria-expanded={showFinished} onClick={() => setShowFinished((s) => !s)}>
          {showFinished ? "hide" : `${finished.length} finished`}
        </button>
      )}
      {showFinished && finished.map((r) => <RunCard key={r.id} run={r} />)}
    </li>
  );
}

export function NarrowProductScreen() {
  const { projectKey, productId } = useParams();
  const { list, project } = useProject(projectKey);
  if (!project) return <p className="pj-narrow pj-muted">{list.isPending ? "Loading project…" : "Project not found."}</p>;
  const product = productsOf(project).find((p) => p.product_id === productId);
  if (!product) return <p className="pj-narrow pj-muted">Product not found.</p>;
  const capabilities = capabilitiesOf(product);
  return (
    <div className="pj-narrow">
      <h1>
        {product.name} <StatusChip status={productState(product)} />
      </h1>
      {capabilities.length === 0 ? (
        <p className="pj-muted">No capabilities under this product yet.</p>
      ) : (
        capabilities.map((c) => {
          const epics = sortEpics(epicsUnder(project, c.capability_id));
          return (
            <section key={c.capability_id} className="pj-ngroup" aria-label={c.name}>
              <header className="pj-capability__head">
                <strong>{c.name}</strong>
                <span className="pj-tag">capability</span>
                <span className="pj-muted">{plural(epics.length, "epic")}</span>
              </header>
              {epics.length === 0 ? (
                <p className="pj-muted">no epics yet</p>
              ) : (
                <ul className="pj-ncards">
                  {epics.map((e) => (
                    <NarrowEpic key={e.id} epic={e} projectKey={project.key} />
                  ))}
                </ul>
              )}
            </section>
          );
        })
      )}
    </div>
  );
}
