// "Integrations & access": the integrations wired into the project, each with its status.
import { safeColor } from "../workspaces/rules";
import { integrationKeys, useProjectIntegrations } from "./queries";
import type { ProjectSummary } from "./records";

export function integrationStatus(status: string | null | undefined): "connected" | "error" | "configure" {
  return status === "connected" || status === "error" ? status : "configure";
}

export function IntegrationsSection({ project }: { project: ProjectSummary }) {
  const list = useProjectIntegrations(project.key, integrationKeys.list(project.key));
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
        <ul className="pj-integrations">
          {list.data.map((i) => {
            const status = integrationStatus(i.status);
            return (
              <li key={i.name} className="pj-integration">
                <span className="pj-integration__icon" style={{ color: safeColor(i.color) ?? undefined }} aria-hidden="true">
                  ●
                </span>
                <strong>{i.name}</strong>
                <span className="pj-muted">{i.detail}</span>
                <span className={`pj-int-status pj-int-status--${status}`} title={status === "error" ? (i.error_reason ?? undefined) : undefined}>
                  {status}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
