// "Integrations & access": the integrations wired into the project, each opening its dialog, and
// the picker of the catalogue entries not yet added.
import { useState } from "react";
import { Icon, type IconName } from "../../shell/Icon";
import { ICON_PATHS } from "../../shell/iconPaths";
import { safeColor } from "../workspaces/rules";
import { Dialog } from "./Dialog";
import { IntegrationDialog } from "./integrations/IntegrationDialog";
import { addable, catalogueEntry, type CatalogueEntry } from "./integrations/catalogue";
import { integrationKeys, useProjectIntegrations } from "./queries";
import type { Integration, ProjectSummary } from "./records";

/** The service names an icon; only a name of the shell's own set is drawn, anything else is a dot. */
function IntegrationIcon({ name, color }: { name: string; color: string | null }) {
  const style = { color: color ?? undefined };
  return Object.hasOwn(ICON_PATHS, name) ? (
    <span className="pj-integration__icon" style={style} aria-hidden="true">
      <Icon name={name as IconName} />
    </span>
  ) : (
    <span className="pj-integration__icon" style={style} aria-hidden="true">
      ●
    </span>
  );
}

export function integrationStatus(status: string | null | undefined): "connected" | "error" | "configure" {
  return status === "connected" || status === "error" ? status : "configure";
}

/** An entry for a listed integration the catalogue does not know: no secret, no settings. */
const entryFor = (i: Integration): CatalogueEntry => catalogueEntry(i.name) ?? { name: i.name, detail: i.detail, field: i.field ?? null, settings: [] };

export function IntegrationsSection({ project }: { project: ProjectSummary }) {
  const list = useProjectIntegrations(project.key, integrationKeys.list(project.key));
  const [open, setOpen] = useState<{ name: string; adding: boolean } | null>(null);
  const [picking, setPicking] = useState(false);
  const listed = list.data ?? [];
  // A refreshed list replaces the open dialog's copy of its integration.
  const current = open && !open.adding ? (listed.find((i) => i.name === open.name) ?? null) : null;
  const openEntry = open ? (open.adding ? catalogueEntry(open.name) : current && entryFor(current)) : null;
  return (
    <section className="pj-section" aria-labelledby="pj-integrations-title">
      <header className="pj-section__head">
        <h3 id="pj-integrations-title">Integrations &amp; access</h3>
        <span className="pj-muted">repos · trackers · stores this track’s agents may use</span>
      </header>
      {list.isPending ? (
        <p className="pj-muted">Loading integrations…</p>
      ) : list.isError ? (
        <p className="pj-error">Integrations unavailable — could not list integrations for this track.</p>
      ) : (
        <>
          <ul className="pj-integrations">
            {listed.map((i) => {
              const status = integrationStatus(i.status);
              return (
                <li key={i.name}>
                  <button type="button" className="pj-integration pj-integration--button" onClick={() => setOpen({ name: i.name, adding: false })}>
                    <IntegrationIcon name={i.icon} color={safeColor(i.color)} />
                    <strong>{i.name}</strong>
                    <span className="pj-muted">{i.detail}</span>
                    <span className={`pj-int-status pj-int-status--${status}`} title={status === "error" ? (i.error_reason ?? undefined) : undefined}>
                      {status}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
          <button type="button" className="btn btn--small" onClick={() => setPicking(true)}>
            Add integration
          </button>
        </>
      )}
      {picking && (
        <Dialog title="Add integration" subtitle={`connect a repo, tracker or store to ${project.name}`} onClose={() => setPicking(false)}>
          <div className="overlay__body">
            {addable(listed).length === 0 ? (
              <p className="pj-muted">All available integrations are already connected.</p>
            ) : (
              <ul className="pj-tiles">
                {addable(listed).map((e) => (
                  <li key={e.name}>
                    <button
                      type="button"
                      className="pj-tile"
                      onClick={() => {
                        setPicking(false);
                        setOpen({ name: e.name, adding: true });
                      }}
                    >
                      <strong>{e.name}</strong>
                      <span className="pj-muted">{e.detail}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </Dialog>
      )}
      {open && openEntry && (
        <IntegrationDialog key={open.name} project={project} entry={openEntry} integration={open.adding ? null : current} onClose={() => setOpen(null)} />
      )}
    </section>
  );
}
