// The inbound dialog: packets handed to the operator arrive, brief them, and are picked up
// into a new chat or rejected.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { useModal } from "../shell/trapFocus";
import { ARRIVAL, ARRIVAL_STATUS, keptSelection, shownPacket } from "./arrival";
import { continuationText, plural, readSeedBody, senderInitials, shownFragments, timeStamp, type InboundPacket } from "./packet";
import { useHandoffIdentity } from "./useIdentity";
import { failureText, handoffWire } from "./wire";
import "./handoff.css";

interface Props {
  open: boolean;
  onClose: () => void;
  /** The pending count may have changed. */
  onChanged: () => void;
  /** A packet was picked up; receives the continuation text. */
  onPickUp: (text: string) => void;
}

/**
 * Stays mounted while the shell lives, so a packet already shown here arrives only once and the
 * selection survives a reopening.
 */
export function InboundPanel({ open, onClose, onChanged, onPickUp }: Props) {
  const seen = useRef(new Set<string>());
  const [selectedId, setSelectedId] = useState<string | null>(null);
  if (!open) return null;
  return <InboundDialog seen={seen} selectedId={selectedId} onSelect={setSelectedId} onClose={onClose} onChanged={onChanged} onPickUp={onPickUp} />;
}

type Stage = "arrival" | "fragments" | "briefing" | "parcel";

interface DialogProps extends Omit<Props, "open"> {
  seen: MutableRefObject<Set<string>>;
  selectedId: string | null;
  onSelect: (id: string | null) => void;
}

function InboundDialog({ seen, selectedId, onSelect, onClose, onChanged, onPickUp }: DialogProps) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const { principal } = useHandoffIdentity();
  const [items, setItems] = useState<InboundPacket[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [stage, setStage] = useState<Stage>("briefing");
  const [statusIndex, setStatusIndex] = useState(-1);
  const [flash, setFlash] = useState(false);
  const [fading, setFading] = useState(false);
  const [received, setReceived] = useState(0);
  const generation = useRef(0);
  const changed = useRef(onChanged);
  changed.current = onChanged;
  const selected = useRef(selectedId);
  selected.current = selectedId;

  const load = useCallback(async () => {
    const mine = ++generation.current;
    setError(null);
    if (!principal) {
      setItems([]);
      setLoading(false);
      setError("Your sign-in carries no account id; sign in again to read inbound hand-offs.");
      return;
    }
    setLoading(true);
    try {
      const answer = await handoffWire.inbound(principal);
      if (mine !== generation.current) return;
      const list = Array.isArray(answer.items) ? answer.items : [];
      setItems(list);
      onSelect(keptSelection(list, selected.current));
      changed.current();
    } catch (e) {
      if (mine !== generation.current) return;
      setItems([]);
      setError(failureText(e, "Could not load inbound hand-offs."));
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, [principal, onSelect]);

  useEffect(() => {
    void load();
    return () => {
      generation.current += 1;
    };
  }, [load]);

  const packet = loading || error ? null : shownPacket(items, selectedId);
  const pending = packet?.status === "pending";
  const seed = packet ? readSeedBody(packet.seed_body) : null;
  const fragments = packet && seed ? shownFragments(packet, seed) : [];
  const packetId = packet?.packet_id ?? null;
  const fragmentCount = fragments.length;

  // The arrival plays once per packet and panel; every timer goes when the packet changes or the panel closes.
  useEffect(() => {
    if (!packetId) return;
    setFlash(false);
    setFading(false);
    if (!pending || seen.current.has(packetId)) {
      setStage("briefing");
      return;
    }
    seen.current.add(packetId);
    setStage("arrival");
    setStatusIndex(-1);
    setReceived(0);
    const timers: Array<ReturnType<typeof setTimeout>> = [];
    const at = (ms: number, work: () => void) => timers.push(setTimeout(work, ms));
    ARRIVAL_STATUS.forEach((_, i) => at(ARRIVAL.statusEvery * (i + 1), () => setStatusIndex(i)));
    at(ARRIVAL.flash, () => setFlash(true));
    at(ARRIVAL.fade, () => setFading(true));
    at(ARRIVAL.list, () => {
      setFlash(false);
      setFading(false);
      setStage("fragments");
    });
    for (let i = 0; i < fragmentCount; i++) at(ARRIVAL.firstReceived + ARRIVAL.receivedEvery * i, () => setReceived(i + 1));
    at(ARRIVAL.listFade, () => setFading(true));
    at(ARRIVAL.briefing, () => {
      setFading(false);
      setStage("briefing");
    });
    return () => timers.forEach(clearTimeout);
  }, [packetId, pending, fragmentCount, seen]);

  const settle = async (kind: "consume" | "reject") => {
    if (!packet || !pending || busy || !principal) return;
    setBusy(true);
    try {
      const answer =
        kind === "consume"
          ? await handoffWire.consume(packet.packet_id, principal, `kestrow-pickup-${timeStamp(new Date())}`)
          : await handoffWire.reject(packet.packet_id, principal);
      setItems((list) => list.map((p) => (p.packet_id === answer.packet_id ? answer : p)));
      changed.current();
      if (kind === "consume") onPickUp(continuationText(answer));
      else onClose();
    } catch (e) {
      setError(failureText(e, kind === "consume" ? "Could not consume hand-off." : "Could not reject hand-off."));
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
                <button type="button" className="btn" disabled={loading} onClick={() => void load()}>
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
              {stage === "arrival" && (
                <div className={`inbound-arrival${flash ? " inbound-arrival--flash" : ""}${fading ? " is-fading" : ""}`} role="status">
                  <strong>Arc-link inbound from {sender}</strong>
                  <p>{statusIndex < 0 ? `materialising ${plural(fragmentCount, "fragment")}...` : ARRIVAL_STATUS[statusIndex]}</p>
                </div>
              )}
              {stage === "fragments" && (
                <ul className={`handoff-fragments${fading ? " is-fading" : ""}`} aria-label="Arriving fragments">
                  {fragments.map((f, i) => (
                    <li key={i} className={i < received ? "is-received" : undefined}>
                      <span className="handoff-dot" style={{ backgroundColor: f.color }} aria-hidden="true" />
                      <span className="handoff-fragments__name">{f.name}</span>
                      <span className="handoff-muted">{i < received ? "received" : f.source}</span>
                    </li>
                  ))}
                </ul>
              )}
              {stage === "briefing" && seed && (
                <div className="inbound-briefing">
                  <h3>Briefed · {plural(fragmentCount, "fragment")}</h3>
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
                      {plural(fragmentCount, "fragment")} · packet {packet.packet_id.slice(0, 8)}
                    </dd>
                  </dl>
                  <div className="inbound-actions">
                    <button type="button" className="btn btn--primary" disabled={!pending || busy} onClick={() => void settle("consume")}>
                      {pending ? "Pick up where they left off" : `Packet ${packet.status}`}
                    </button>
                    <button type="button" className="btn" onClick={() => setStage("parcel")}>
                      View parcel
                    </button>
                  </div>
                </div>
              )}
              {stage === "parcel" && (
                <div className="inbound-parcel">
                  <h3>The parcel · {plural(fragmentCount, "fragment")}</h3>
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
                    <button type="button" className="btn btn--primary" disabled={!pending || busy} onClick={() => void settle("consume")}>
                      Pick up
                    </button>
                    <button type="button" className="btn" onClick={() => setStage("briefing")}>
                      Back
                    </button>
                    <button type="button" className="btn" disabled={!pending || busy} onClick={() => void settle("reject")}>
                      Reject
                    </button>
                  </div>
                </div>
              )}
            </>
          )}
        </div>
      </div>
    </div>
  );
}
