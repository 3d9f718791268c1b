// The detail pane of one machine: its facts, what it declared (directories,
// engines, host facts) and revocation.
import { show } from "../../shell/toast";
import { failureMessage } from "./messages";
import { useRevokeMachine } from "./queries";
import type { HostAgent } from "./records";
import { ageLabel, hostFactRows, machineName, presenceOf, shortenHome, stateOf } from "./rules";

const TOML = "~/.halcyr/host-agent.toml";

export function MachineDetail({ machine, now }: { machine: HostAgent; now: number }) {
  const revoke = useRevokeMachine();
  const name = machineName(machine);
  const state = stateOf(machine);
  const caps = machine.capabilities;
  const roots = Array.isArray(caps?.roots) ? caps.roots : [];
  const engines = Array.isArray(caps?.engines) ? caps.engines : [];

  const askRevoke = () => {
    const question =
      `Revoke "${name}"?\n\nThat machine's daemon will erase its device key within one heartbeat and stop connecting. ` +
      "Bringing it back means pairing it again.";
    if (!window.confirm(question)) return;
    revoke.mutate(machine.host_agent_id, {
      onSuccess: () => show("Machine revoked"),
      onError: (error) => show(failureMessage(error, "Could not revoke that machine")),
    });
  };

  const facts: Array<[string, string]> = [
    ["State", state],
    ["Presence", presenceOf(machine)],
    ["Platform", machine.platform || "—"],
    ["Daemon", machine.agent_version || "—"],
    ["Last seen", ageLabel(machine.last_seen_at, now) ?? "never"],
    ["Paired", ageLabel(machine.created_at, now) ?? "—"],
    ...hostFactRows(caps?.host_facts).map((r): [string, string] => [r.label, r.value]),
  ];
  const revokedWhen = ageLabel(machine.revoked_at, now);
  const declared = ageLabel(caps?.observed_at, now);

  return (
    <section className="machine-detail" aria-labelledby="machine-detail-name">
      <header className="machine-detail__head">
        <div>
          <h2 id="machine-detail-name">{name}</h2>
          <p className="machines-muted machines-mono">{machine.host_agent_id}</p>
        </div>
        {state !== "revoked" && (
          <button type="button" className="machines-button machines-button--danger" onClick={askRevoke} disabled={revoke.isPending}>
            {revoke.isPending ? "Revoking…" : "Revoke"}
          </button>
        )}
      </header>

      <dl className="machine-facts">
        {facts.map(([label, value]) => (
          <div key={label} className="machine-facts__row">
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>

      {state === "revoked" && (
        <p className="machines-note">
          {`Revoked${revokedWhen ? ` ${revokedWhen}` : ""}${machine.revoked_reason?.trim() ? ` — ${machine.revoked_reason}` : ""}. `}
          The record is kept: it is the audit trail of a machine that was trusted. Pairing the same Mac again creates a new one.
        </p>
      )}

      <h3>
        Directories{caps && declared ? <span className="machines-muted"> declared {declared}</span> : null}
      </h3>
      {!caps ? (
        <p className="machines-muted">This machine has never connected, so it has declared nothing yet. Check that the daemon is running on it.</p>
      ) : roots.length === 0 ? (
        <p className="machines-note">
          This machine is connected and declares no directories, so no session can run on it. Add a <code>[[root]]</code> to{" "}
          <code>{TOML}</code> on that machine — the daemon picks the change up without a restart.
        </p>
      ) : (
        <ul className="machine-list" aria-label="Directories">
          {roots.map((root, i) => (
            <li key={root.root_id ?? i}>
              <span className="machines-chip">{root.writable ? "read / write" : "read only"}</span>{" "}
              <span className="machines-mono" title={root.path}>
                {shortenHome(root.path ?? "")}
              </span>
              {root.repo_hint ? <span className="machines-muted"> {root.repo_hint}</span> : null}
            </li>
          ))}
        </ul>
      )}

      <h3>Engines</h3>
      {engines.length === 0 ? (
        <p className="machines-muted">{caps ? "No coding engine was found on that machine." : "Not known until this machine connects."}</p>
      ) : (
        <ul className="machine-list" aria-label="Engines">
          {engines.map((engine, i) => (
            <li key={`${engine.name}-${i}`}>
              <span>{engine.name}</span> <span className="machines-muted">{engine.version || "version unknown"}</span>
            </li>
          ))}
        </ul>
      )}

      <p className="machines-footer">
        Directories are declared by the machine itself, from <code>{TOML}</code>. Nothing here can change them — the platform records
        what the machine says and never goes looking on its own.
      </p>
    </section>
  );
}
