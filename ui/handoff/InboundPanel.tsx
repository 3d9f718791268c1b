// The inbound dialog: packets handed to the operator arrive, brief them, and are picked up
// into a new chat or rejected.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { useLatest } from "../chat/useLatest";
import { useModal } from "../shell/trapFocus";
import { ARRIVAL, ARRIVAL_STATUS, shownPacket } from "./arrival";
import { inboundQuery, replaceInbound } from "./inboundQuery";
import { continuationText, plural, readSeedBody, senderInitials, shownFragments, timeStamp, type Fragment, type InboundPacket } from "./packet";
import { useHandoffIdentity } from "./useIdentity";
import { handoffWire } from "./wire";
import { failureText } from "../core/failureText";
import "./handoff.css";

interface Props {
  open: boolean;
  onClose: () => void;
  /** The pending count may have changed (after a pick-up or reject; a load shares the count's cache). */
  onChanged: () => void;
  /** A packet was picked up; receives the continuation text. */
  onPickUp: (text: string) => void;
}

/**
 * Stays mounted while the shell lives, so a packet whose arrival was shown here arrives only once
 * and the selection survives a reopening.
 */
export function InboundPanel({ open, onClose, onChanged, onPickUp }: Props) {
  const [seen, setSeen] = useState<ReadonlySet<string>>(() => new Set());
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const markSeen = useCallback((id: string) => setSeen((s) => new Set(s).add(id)), []);
  if (!open) return null;
  return <InboundDialog seen={seen} onSeen={markSeen} selectedId={selectedId} onSelect={setSelectedId} onClose={onClose} onChanged={onChanged} onPickUp={onPickUp} />;
}

interface DialogProps extends Omit<Props, "open"> {
  seen: ReadonlySet<string>;
  onSeen: (packetId: string) => void;
  selectedId: string | null;
  onSelect: (id: string | null) => void;
}

const NO_PRINCIPAL = "Your sign-in carries no account id; sign in again to read inbound hand-offs.";
const NO_WORKSPACE = "No workspace is active yet; choose one in the workspace drawer.";

function InboundDialog({ seen, onSeen, selectedId, onSelect, onClose, onChanged, onPickUp }: DialogProps) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const { principal, workspace } = useHandoffIdentity();
  const cache = useQueryClient();
  const list = useQuery({ ...inboundQuery(principal, workspace), refetchOnMount: "always" });
  const [actionError, setActionError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const blocked = principal === null ? NO_PRINCIPAL : workspace === null ? NO_WORKSPACE : null;
  const loading = blocked === null && list.isPending;
  const error = blocked ?? actionError ?? (list.isError ? failureText(list.error, "Could not load inbound hand-offs.") : null);
  const items = list.data?.items ?? [];
  const packet = loading || error ? null : shownPacket(items, selectedId);

  const refresh = () => {
    setActionError(null);
    void list.refetch();
  };

  const settle = async (kind: "consume" | "reject") => {
    if (!packet || packet.status !== "pending" || busy || !principal || !workspace) return;
    setBusy(true);
    onSelect(packet.packet_id);
    try {
      const answer =
        kind === "consume"
          ? await handoffWire.consume(packet.packet_id, principal, `kestrow-pickup-${timeStamp(new Date())}`)
          : await handoffWire.reject(packet.packet_id, principal);
      replaceInbound(cache, principal, answer);
      onChanged();
      if (kind === "consume") onPickUp(continuationText(answer));
      else onClose();
    } catch (e) {
      setActionError(failureText(e, kind === "consume" ? "Could not consume hand-off." : "Could not reject hand-off."));
    } finally {
      setBusy(false);
    }
  };

  const sender = packet?.sender_principal_id ?? "";
  const subline = loading ? "loading ctx-handoff..." : packet ? `${packet.title || "Context packet"} · ${packet.status}` : "no pending packets";

  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel inbound-panel" role="dialog" aria-modal="true" aria-label="Inbound hand-offs">
        <div className="overlay__head">
          <div className="inbound-head">
            <span className="handoff-avatar" aria-hidden="true">
              {packet ? senderInitials(sender) : "IN"}
            </span>
            <div>
              <h2>{packet ? `Incoming from ${sender}` : "Inbound hand-offs"}</h2>
              <p className="handoff-sub">{subline}</p>
            </div>
          </div>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            x
          </button>
        </div>

        <div className="overlay__body inbound-body">
          {!packet ? (
            <div className="inbound-empty" role={error ? "alert" : "status"}>
              <strong>{loading ? "Checking inbound hand-offs" : error ? "Inbound unavailable" : "No inbound hand-offs"}</strong>
              <p>{loading ? "querying ctx-handoff..." : (error ?? "ctx-handoff returned an empty inbox")}</p>
              <div className="inbound-actions">
                <button type="button" className="btn" disabled={blocked !== null || list.isFetching} onClick={refresh}>
                  Refresh
                </button>
                <button type="button" className="btn" onClick={onClose}>
                  Close
                </button>
              </div>
            </div>
          ) : (
            <>
              {items.length > 1 && (
                <ul className="inbound-list" aria-label="Packets">
                  {items.map((p) => (
                    <li key={p.packet_id}>
                      <button type="button" aria-current={p.packet_id === packet.packet_id} onClick={() => onSelect(p.packet_id)}>
                        <span>{p.title || "Context packet"}</span>
                        <span className="handoff-muted">{p.status}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              <PacketView
                key={packet.packet_id}
                packet={packet}
                arriving={packet.status === "pending" && !seen.has(packet.packet_id)}
                onArrived={onSeen}
                busy={busy}
                onPickUp={() => void settle("consume")}
                onReject={() => void settle("reject")}
              />
            </>
          )}
        </div>
      </div>
    </div>
  );
}

interface PacketViewProps {
  packet: InboundPacket;
  /** Plays the arrival first (a pending packet not yet shown in this panel). */
  arriving: boolean;
  onArrived: (packetId: string) => void;
  busy: boolean;
  onPickUp: () => void;
  onReject: () => void;
}

/** One packet: its arrival, then the briefing and the parcel. Keyed by packet, so each starts afresh. */
function PacketView({ packet, arriving, onArrived, busy, onPickUp, onReject }: PacketViewProps) {
  const [view, setView] = useState<"briefing" | "parcel">("briefing");
  const seed = readSeedBody(packet.seed_body);
  const fragments = shownFragments(packet, seed);
  const pending = packet.status === "pending";
  const count = plural(fragments.length, "fragment");

  if (arriving) {
    return <Arrival sender={packet.sender_principal_id} fragments={fragments} onDone={() => onArrived(packet.packet_id)} />;
  }
  if (view === "parcel") {
    return (
      <div className="inbound-parcel">
        <h3>The parcel · {count}</h3>
        <p className="handoff-muted">seed body stored in ctx-handoff</p>
        <ul className="handoff-fragments">
          {fragments.map((f, i) => (
            <li key={i}>
              <span className="handoff-dot" style={{ backgroundColor: f.color }} aria-hidden="true" />
              <span className="handoff-fragments__name">{f.name}</span>
              <span className="handoff-muted">{f.source}</span>
            </li>
          ))}
        </ul>
        <div className="inbound-actions">
          <button type="button" className="btn btn--primary" disabled={!pending || busy} onClick={onPickUp}>
            Pick up
          </button>
          <button type="button" className="btn" onClick={() => setView("briefing")}>
            Back
          </button>
          <button type="button" className="btn" disabled={!pending || busy} onClick={onReject}>
            Reject
          </button>
        </div>
      </div>
    );
  }
  return (
    <div className="inbound-briefing">
      <h3>Briefed · {count}</h3>
      <p className="handoff-muted">
        checksum {packet.seed_body_sha256.slice(0, 12)} · {packet.status}
      </p>
      <dl>
        <dt>Gist</dt>
        <dd>{seed.summary}</dd>
        <dt>Asks you</dt>
        <dd>{seed.asks.length > 0 ? seed.asks.join("; ") : "Continue from the received context."}</dd>
        <dt>Next</dt>
        <dd>{seed.next}</dd>
        <dt>Came with</dt>
        <dd>
          {count} · packet {packet.packet_id.slice(0, 8)}
        </dd>
      </dl>
      <div className="inbound-actions">
        <button type="button" className="btn btn--primary" disabled={!pending || busy} onClick={onPickUp}>
          {pending ? "Pick up where they left off" : `Packet ${packet.status}`}
        </button>
        <button type="button" className="btn" onClick={() => setView("parcel")}>
          View parcel
        </button>
      </div>
    </div>
  );
}

interface ArrivalProps {
  sender: string;
  fragments: Fragment[];
  onDone: () => void;
}

/** The staged arrival; every timer goes when it unmounts (the packet changes or the panel closes). */
function Arrival({ sender, fragments, onDone }: ArrivalProps) {
  const [statusIndex, setStatusIndex] = useState(-1);
  const [flash, setFlash] = useState(false);
  const [fading, setFading] = useState(false);
  const [listed, setListed] = useState(false);
  const [received, setReceived] = useState(0);
  const done = useLatest(onDone);
  const count = fragments.length;

  useEffect(() => {
    const timers: Array<ReturnType<typeof setTimeout>> = [];
    const at = (ms: number, work: () => void) => timers.push(setTimeout(work, ms));
    ARRIVAL_STATUS.forEach((_, i) => at(ARRIVAL.statusEvery * (i + 1), () => setStatusIndex(i)));
    at(ARRIVAL.flash, () => setFlash(true));
    at(ARRIVAL.fade, () => setFading(true));
    at(ARRIVAL.list, () => {
      setFlash(false);
      setFading(false);
      setListed(true);
    });
    for (let i = 0; i < count; i++) at(ARRIVAL.firstReceived + ARRIVAL.receivedEvery * i, () => setReceived(i + 1));
    at(ARRIVAL.listFade, () => setFading(true));
    at(ARRIVAL.briefing, () => done.current());
    return () => timers.forEach(clearTimeout);
  }, [count, done]);

  if (listed) {
    return (
      <ul className={`handoff-fragments${fading ? " is-fading" : ""}`} aria-label="Arriving fragments">
        {fragments.map((f, i) => (
          <li key={i} className={i < received ? "is-received" : undefined}>
            <span className="handoff-dot" style={{ backgroundColor: f.color }} aria-hidden="true" />
            <span className="handoff-fragments__name">{f.name}</span>
            <span className="handoff-muted">{i < received ? "received" : f.source}</span>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <div className={`inbound-arrival${flash ? " inbound-arrival--flash" : ""}${fading ? " is-fading" : ""}`} role="status">
      <strong>Arc-link inbound from {sender}</strong>
      <p>{statusIndex < 0 ? `materialising ${plural(count, "fragment")}...` : ARRIVAL_STATUS[statusIndex]}</p>
    </div>
  );
}
