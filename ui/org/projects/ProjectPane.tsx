// The selected project: header with the view switch, the four figures, then the products, the
// unassigned epics and the integrations (list view) or the tree diagram (tree view).
import { useState, type ReactNode } from "react";
import { CreateEpicDialog } from "./CreateDialogs";
import { EpicBlock, type EpicDragProps } from "./EpicBlock";
import { EpicTasks } from "./EpicTasks";
import { IntegrationsSection } from "./IntegrationsSection";
import { ProductsSection, useCreateEpic } from "./ProductsSection";
import { ProjectTree } from "./ProjectTree";
import type { Epic, ProjectSummary } from "./records";
import { barPct, capabilityIds, groupBySubArea, plural, productsOf, projectFigures, unassignedEpics } from "./rules";

function Figure({ label, value, note, children }: { label: string; value: ReactNode; note: string; children?: ReactNode }) {
  return (
    <div className="pj-figure">
      <span className="pj-figure__label">{label}</span>
      <span className="pj-figure__value">
        {children}
        {value}
      </span>
      <span className="pj-muted">{note}</span>
    </div>
  );
}

function ProgressRing({ pct }: { pct: number }) {
  const r = 16;
  const c = 2 * Math.PI * r;
  return (
    <svg className="pj-ring" viewBox="0 0 40 40" width="40" height="40" aria-hidden="true">
      <circle cx="20" cy="20" r={r} className="pj-ring__track" />
      <circle cx="20" cy="20" r={r} className="pj-ring__fill" strokeDasharray={`${(c * barPct(pct)) / 100} ${c}`} transform="rotate(-90 20 20)" />
    </svg>
  );
}

function UnassignedSection({ project, renderEpic }: { project: ProjectSummary; renderEpic: (e: Epic, withPicker: boolean) => ReactNode }) {
  const [creating, setCreating] = useState(false);
  const create = useCreateEpic(project);
  const hasProducts = productsOf(project).length > 0;
  const withPicker = capabilityIds(project).size > 0;
  const groups = groupBySubArea(unassignedEpics(project));
  return (
    <section className="pj-section" aria-labelledby="pj-unassigned-title">
      <header className="pj-section__head">
        <h3 id="pj-unassigned-title">{hasProducts ? "Unassigned epics" : "Epics · worktrees"}</h3>
        <span className="pj-muted">{hasProducts ? "drag onto a capability to file them" : "proposed → defined → in-flight → closing → closed"}</span>
      </header>
      {groups.map((g) => (
        <div key={g.name ?? ""} className="pj-subarea">
          {g.name !== null && (
            <header className="pj-capability__head">
              <strong>{g.name}</strong>
              <span className="pj-tag">capability</span>
              <span className="pj-muted">{plural(g.epics.length, "epic")}</span>
            </header>
          )}
          {g.epics.map((e) => renderEpic(e, withPicker))}
        </div>
      ))}
      <button type="button" className="btn btn--small" onClick={() => setCreating(true)}>
        New epic
      </button>
      {creating && <CreateEpicDialog projectKey={project.key} onCreate={(e) => create(e)} onClose={() => setCreating(false)} />}
    </section>
  );
}

export function ProjectPane({ project, workspaceName }: { project: ProjectSummary; workspaceName: string }) {
  const [view, setView] = useState<"list" | "tree">("list");
  const f = projectFigures(project);
  const progress = Math.min(100, Math.round(f.progress));
  const subAreas = Array.isArray(project.sub_areas) ? project.sub_areas : [];
  const renderEpic = (e: Epic, withPicker: boolean, drag?: EpicDragProps) => (
    <EpicBlock key={e.id} project={project} epic={e} withPicker={withPicker} drag={drag} tasks={<EpicTasks projectKey={project.key} epicId={e.id} />} />
  );
  return (
    <article className="pj-pane" aria-label={project.name}>
      <header className="pj-pane__head">
        <span className="pj-muted">track · long-lived context</span>
        <div className="pj-pane__title">
          <h2>{project.name}</h2>
          {project.kind && <span className="pj-tag">{project.kind}</span>}
          <div className="pj-switch" role="group" aria-label="View">
            {(["list", "tree"] as const).map((v) => (
              <button key={v} type="button" aria-pressed={view === v} onClick={() => setView(v)}>
                {v === "list" ? "List" : "Tree"}
              </button>
            ))}
          </div>
        </div>
        {subAreas.length > 0 && <span className="pj-muted">sub-areas: {subAreas.join(" · ")}</span>}
      </header>
      <div className="pj-figures">
        <Figure label="Progress" value={`${progress}%`} note={`across ${f.epicsTotal} epics`}>
          <ProgressRing pct={progress} />
        </Figure>
        <Figure label="Products" value={f.products} note={`${plural(f.epicsTotal, "epic")} · ${f.epicsInFlight} in-flight · ${f.proposed} proposed`} />
        <Figure label="Worktrees" value={f.worktrees} note="live feature/* branches" />
        <Figure label="Flows" value={f.flows ?? "—"} note={f.flows === null ? "not sourced" : "exec graphs in this track"} />
      </div>
      {view === "list" ? (
        <>
          <ProductsSection project={project} renderEpic={renderEpic} />
          {unassignedEpics(project).length > 0 && <UnassignedSection project={project} renderEpic={renderEpic} />}
          <IntegrationsSection project={project} />
        </>
      ) : (
        <ProjectTree project={project} workspaceName={workspaceName} />
      )}
    </article>
  );
}
