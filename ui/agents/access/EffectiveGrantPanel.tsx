import { useState } from "react";
import { QueryView } from "../../core/QueryView";
import { counted } from "../display";
import { useAgentAccess, useAgentGrant } from "../queries";
import { Panel } from "../registry/DetailPanels";

/** Per track, what a dispatched run would actually receive. */
export function EffectiveGrantPanel({ agentId }: { agentId: string }) {
  const access = useAgentAccess(agentId);
  const [chosen, setChosen] = useState<string | null>(null);
  const tracks = access.data?.projects ?? [];
  const track = tracks.find((t) => t.key === chosen)?.key ?? tracks[0]?.key ?? null;
  const grant = useAgentGrant(agentId, track);
  return (
    <Panel title="Effective MCP grant" wide note="what a run actually receives — secret-scrubbed">
      <p className="agents-note">
        For a chosen track, this is the <em>real compiled grant</em> a dispatched run would get — the MCP servers spawned, their access mode, and the exact tools
        allowed. It mirrors <code>compileMcpGrantForRun</code>; <em>no secret ever crosses</em> — only server names, modes and tool names.
      </p>
      <QueryView query={access} loading="Loading tracks…" className="agents-muted">
        {() =>
          tracks.length === 0 ? (
            <p className="agents-muted">No tracks for this agent — nothing to grant.</p>
          ) : (
            <>
              <div className="agent-tabs" role="tablist" aria-label="Track">
                {tracks.map((t) => (
                  <button key={t.key} type="button" role="tab" aria-selected={t.key === track} className="agent-tab" onClick={() => setChosen(t.key)}>
                    {t.name}
                  </button>
                ))}
              </div>
              <div role="tabpanel" aria-label={tracks.find((t) => t.key === track)?.name}>
                <QueryView query={grant} loading="Compiling grant…" className="agents-muted">
                  {(compiled) => (
                    <div className="agent-grant">
                      <h4>
                        Granted resources <span className="agents-muted">{counted(compiled.granted.length, "server")}</span>
                      </h4>
                      {compiled.granted.length === 0 ? (
                        <p className="agents-muted">No granted resources — this run uses native file tools only.</p>
                      ) : (
                        <ul className="agent-grant__list">
                          {compiled.granted.map((g) => (
                            <li key={`${g.resource}/${g.server}`}>
                              <strong>{g.resource}</strong> <span className={`access-pill access-pill--${g.mode}`}>{g.mode}</span> <code>{g.server}</code>
                              <div className="agents-chips">
                                {g.tools.length === 0 ? (
                                  <span className="agents-muted">no tools allowed</span>
                                ) : (
                                  g.tools.map((tool) => (
                                    <code key={tool} className="agents-chip">
                                      {tool}
                                    </code>
                                  ))
                                )}
                              </div>
                            </li>
                          ))}
                        </ul>
                      )}
                      <h4>
                        Unavailable <span className="agents-muted">{counted(compiled.unavailable.length, "resource")}</span>
                      </h4>
                      {compiled.unavailable.length === 0 ? (
                        <p className="agents-muted">Nothing unavailable — every wired resource is granted.</p>
                      ) : (
                        <ul className="agent-grant__list">
                          {compiled.unavailable.map((u) => (
                            <li key={u.resourceName}>
                              <strong>{u.resourceName}</strong> <span className="agents-muted">{u.reason}</span>
                            </li>
                          ))}
                        </ul>
                      )}
                    </div>
                  )}
                </QueryView>
              </div>
            </>
          )
        }
      </QueryView>
    </Panel>
  );
}
