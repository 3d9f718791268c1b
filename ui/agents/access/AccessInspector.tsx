import type { AccessMode, AccessResource, AccessTrack } from "../records";
import { TRACK_PALETTE, modeSummary, trackInitials } from "./levels";
import { ResourceGlyph } from "./ResourceGlyph";
import { counted } from "../display";

const WHOLE: Array<[AccessMode, string]> = [
  ["none", "No access"],
  ["read", "All read"],
  ["write", "All write"],
];
const MINI: Array<[AccessMode, string, string]> = [
  ["none", "—", "no access"],
  ["read", "R", "read"],
  ["write", "W", "write"],
];

export interface AccessInspectorProps {
  track: AccessTrack;
  resources: AccessResource[];
  modeOf: (resource: string) => AccessMode;
  onSet: (resource: string, mode: AccessMode) => void;
  onSetAll: (mode: AccessMode) => void;
  onClose: () => void;
}

export function AccessInspector({ track, resources, modeOf, onSet, onSetAll, onClose }: AccessInspectorProps) {
  const { counts, marked } = modeSummary(resources.map((r) => modeOf(r.name)));
  return (
    <aside className="access-inspector" aria-label={`${track.name} access`}>
      <header className="access-inspector__head">
        <span className="access-inspector__badge" style={{ background: TRACK_PALETTE[0] }} aria-hidden="true">
          {trackInitials(track.name)}
        </span>
        <div>
          <h3>{track.name}</h3>
          <p className="agents-muted">project · {counted(resources.length, "resource")}</p>
        </div>
        <button type="button" className="agents-icon-button" aria-label="Close track" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="access-segment" role="group" aria-label="Whole track">
        {WHOLE.map(([mode, label]) => (
          <button key={mode} type="button" aria-pressed={marked[mode]} disabled={resources.length === 0} onClick={() => onSetAll(mode)}>
            {label}
          </button>
        ))}
      </div>
      <p className="agents-muted">Set the whole track, or tune each resource. Resource nodes in the graph cycle on click.</p>
      <table className="access-table">
        <thead>
          <tr>
            <th scope="col">Resources</th>
            <th scope="col">access</th>
          </tr>
        </thead>
        <tbody>
          {resources.map((r) => (
            <tr key={r.name}>
              <td>
                <ResourceGlyph icon={r.icon} /> <strong>{r.name}</strong> <span className="agents-muted">{r.detail}</span>
              </td>
              <td>
                <div className="access-mini" role="group" aria-label={`${r.name} access`}>
                  {MINI.map(([mode, label, spoken]) => (
                    <button key={mode} type="button" aria-label={spoken} aria-pressed={modeOf(r.name) === mode} onClick={() => onSet(r.name, mode)}>
                      {label}
                    </button>
                  ))}
                </div>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="access-summary">
        {counts.read} read · {counts.write} write · {counts.none} none
      </p>
      <p className="agents-muted">Kestrow-owned access policy — persisted and sandbox-enforced at run time.</p>
    </aside>
  );
}
