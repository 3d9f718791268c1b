// The machines screen: the paired machines with their presence and what each
// declares, a pairing dialog that yields a one-time code, and revocation.
import { useState } from "react";
import { ProblemBanner } from "../../core/ProblemBanner";
import { MachineDetail } from "./MachineDetail";
import { PairDialog } from "./PairDialog";
import { useHostAgents } from "./queries";
import type { HostAgent } from "./records";
import { machineName, sortMachines, stateLine, statusDot } from "./rules";
import { useNow } from "./useNow";
import "./machines.css";

export default function MachinesScreen() {
  const machines = useHostAgents();
  const [pairing, setPairing] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const now = useNow(15_000);
  const pairButton = (
    <button type="button" className="machines-button machines-button--primary" onClick={() => setPairing(true)}>
      Pair a machine
    </button>
  );

  return (
    <main className="machines-screen" aria-labelledby="machines-title">
      <header className="machines-screen__bar">
        <div>
          <h1 id="machines-title">Machines</h1>
          <p className="machines-muted">Run sessions on your own Mac, over a tunnel it opens outward.</p>
        </div>
        <div className="machines-screen__actions">
          <button type="button" className="machines-button" onClick={() => void machines.refetch()} disabled={machines.isFetching}>
            {machines.isFetching ? "Refreshing…" : "Refresh"}
          </button>
          {pairButton}
        </div>
      </header>

      {machines.isPending ? (
        <p className="machines-muted" role="status">
          Loading machines…
        </p>
      ) : machines.isError ? (
        <div className="machines-failure" role="alert">
          <p>Could not list machines.</p>
          <ProblemBanner error={machines.error} />
          <button type="button" className="machines-button" onClick={() => void machines.refetch()}>
            Try again
          </button>
        </div>
      ) : machines.data.length === 0 ? (
        <div className="machines-empty">
          <p className="machines-empty__title">No machines paired yet.</p>
          <p className="machines-muted">
            A paired Mac runs sessions on its own disk. Nothing is copied to the cloud, no VPN is needed, and no port is opened — the
            machine dials out.
          </p>
          {pairButton}
        </div>
      ) : (
        <MachineList machines={machines.data} selected={selected} onSelect={setSelected} now={now} />
      )}

      {pairing && <PairDialog onClose={() => setPairing(false)} />}
    </main>
  );
}

function MachineList({
  machines,
  selected,
  onSelect,
  now,
}: {
  machines: HostAgent[];
  selected: string | null;
  onSelect: (id: string) => void;
  now: number;
}) {
  const sorted = sortMachines(machines);
  const chosen = sorted.find((m) => m.host_agent_id === selected) ?? null;
  return (
    <div className="machines-screen__body">
      <ul className="machines-list" aria-label="Paired machines">
        {sorted.map((m) => {
          const dot = statusDot(m);
          const isSelected = m.host_agent_id === chosen?.host_agent_id;
          return (
            <li key={m.host_agent_id}>
              <button
                type="button"
                className={isSelected ? "machines-row is-selected" : "machines-row"}
                aria-pressed={isSelected}
                onClick={() => onSelect(m.host_agent_id)}
              >
                <span className={`machines-dot machines-dot--${dot.tone}`} title={dot.title} role="img" aria-label={dot.title} />
                <span className="machines-row__text">
                  <span className="machines-row__name">{machineName(m)}</span>
                  <span className="machines-row__state">{stateLine(m, now)}</span>
                </span>
                <span className="machines-row__platform">{m.platform || "—"}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <div className="machines-detail">
        {chosen ? <MachineDetail machine={chosen} now={now} /> : <p className="machines-muted">Select a machine.</p>}
      </div>
    </div>
  );
}
