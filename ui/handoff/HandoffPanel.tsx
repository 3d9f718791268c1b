// The hand-off dialog: pick a teammate, say what to send, and watch the Context Courier
// gather, pack and deliver the packet.
import { useCallback, useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from "react";
import { currentChat } from "../chat/chatStore";
import { useDictation } from "../chat/dictation";
import { formatBytes } from "../chat/fileTypes";
import { chatStore } from "../chat/liveChatStore";
import { Icon } from "../shell/Icon";
import { useModal } from "../shell/trapFocus";
import { CLOSE_AFTER_DELIVERY_MS, COURIER_STEPS, courierEvents, deliveryWait, type CourierEvent, type CourierStep, type LogLine } from "./courier";
import { notifyDesktop } from "./notify";
import { buildPacket, plural, shortValue, type BuiltPacket, type Fragment, type PinnedFile, type Recipient } from "./packet";
import { useHandoffIdentity } from "./useIdentity";
import { useRecipients } from "./useRecipients";
import { handoffWire } from "./wire";
import { failureText } from "../core/failureText";
import "./handoff.css";

type Phase = "idle" | "dispatching" | "delivered" | "failed";

interface Delivered {
  id: string;
  count: number;
  name: string;
}

const BRIEF_PLACEHOLDER = "Write or speak — what to send. e.g. “everything on the lumvec migration: bench, the drift run, my chat & the Slack thread.”";

function clock(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

function matches(person: Recipient, search: string): boolean {
  const q = search.trim().toLowerCase();
  return q === "" || [person.name, person.roleLine, person.principalId].some((s) => s.toLowerCase().includes(q));
}

function Avatar({ person }: { person: Pick<Recipient, "initials" | "color"> }) {
  return (
    <span className="handoff-avatar" style={{ backgroundColor: person.color }} aria-hidden="true">
      {person.initials}
    </span>
  );
}

/** The hand-off dialog while open; each opening starts afresh. */
export function HandoffPanel({ open, onClose }: { open: boolean; onClose: () => void }) {
  return open ? <HandoffDialog onClose={onClose} /> : null;
}

function HandoffDialog({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  const identity = useHandoffIdentity();
  const recipients = useRecipients(identity.principal);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [brief, setBrief] = useState("");
  const [files, setFiles] = useState<PinnedFile[]>([]);
  const [dragOver, setDragOver] = useState(false);
  const [phase, setPhase] = useState<Phase>("idle");
  const [step, setStep] = useState<CourierStep | null>(null);
  const [log, setLog] = useState<LogLine[]>([]);
  const [parcel, setParcel] = useState<Fragment[]>([]);
  const [beam, setBeam] = useState(false);
  const [delivered, setDelivered] = useState<Delivered | null>(null);
  const [elapsed, setElapsed] = useState(0);
  const fileInput = useRef<HTMLInputElement>(null);
  const timers = useRef<Array<ReturnType<typeof setTimeout>>>([]);
  const alive = useRef(true);
  // Set from the start of a dispatch; cleared only by a failure, so a delivered packet is never sent twice.
  const dispatching = useRef(false);

  const dictation = useDictation(setBrief, () => undefined);
  const { load, cancel } = recipients;

  const reload = useCallback(() => {
    void load().then((people) => {
      if (people) setChosenId((id) => (people.some((p) => p.id === id) ? id : (people[0]?.id ?? null)));
    });
  }, [load]);

  useEffect(() => {
    alive.current = true;
    reload();
    return () => {
      alive.current = false;
      cancel();
      for (const t of timers.current) clearTimeout(t);
      timers.current = [];
    };
  }, [reload, cancel]);

  useEffect(() => {
    if (!dictation.recording) return;
    setElapsed(0);
    const started = Date.now();
    const id = setInterval(() => setElapsed(Math.floor((Date.now() - started) / 1000)), 500);
    return () => clearInterval(id);
  }, [dictation.recording]);

  const recipient = recipients.people.find((p) => p.id === chosenId) ?? null;
  const canDispatch = phase !== "dispatching" && phase !== "delivered" && recipient !== null && identity.principal !== null && identity.workspace !== null;

  const later = (ms: number, work: () => void) => {
    timers.current.push(setTimeout(() => alive.current && work(), ms));
  };

  const deliver = async (packet: BuiltPacket, to: Recipient) => {
    const started = Date.now();
    try {
      const answer = await handoffWire.send(packet.body);
      if (!alive.current) return;
      later(deliveryWait(Date.now() - started), () => {
        setBeam(false);
        setStep(4);
        setLog((l) => [
          ...l,
          { mark: "✓", text: `Stored packet ${shortValue(answer.packet_id)} · checksum ${shortValue(answer.seed_body_sha256)}.` },
          { mark: "✓", text: `Materialised. ${to.name} will see it in inbound hand-offs.` },
        ]);
        setPhase("delivered");
        setDelivered({ id: answer.packet_id, count: packet.fragments.length, name: to.name });
        void notifyDesktop("Hand-off delivered", `${plural(packet.fragments.length, "fragment")} sent to ${to.name}`);
        later(CLOSE_AFTER_DELIVERY_MS, onClose);
      });
    } catch (error) {
      if (!alive.current) return;
      setBeam(false);
      setLog((l) => [...l, { mark: "!", text: `Delivery failed: ${failureText(error, "ctx-handoff rejected the packet")}` }]);
      setPhase("failed");
      dispatching.current = false;
    }
  };

  const apply = (event: CourierEvent, packet: BuiltPacket, to: Recipient) => {
    setLog((l) => [...(event.replacesWorking ? l.filter((x) => x.mark !== "working") : l), event.line]);
    const packs = event.packs;
    if (packs) setParcel((p) => [...p, packs]);
    if (event.step !== undefined) setStep(event.step);
    if (event.send) {
      setBeam(true);
      void deliver(packet, to);
    }
  };

  const dispatch = () => {
    const { principal, workspace } = identity;
    if (dispatching.current || !canDispatch || !recipient || !principal || !workspace) return;
    dispatching.current = true;
    dictation.cancel();
    const state = chatStore.get();
    const packet = buildPacket({
      recipient,
      brief,
      files,
      chat: currentChat(state) ?? null,
      memory: state.memory,
      picture: state.picture,
      principal,
      workspace,
      now: new Date(),
    });
    setPhase("dispatching");
    setStep(0);
    setLog([]);
    setParcel([]);
    setDelivered(null);
    let at = 0;
    for (const event of courierEvents(packet, recipient.name)) {
      at += event.delay;
      later(at, () => apply(event, packet, recipient));
    }
  };

  const pin = (incoming: FileList | null) => {
    if (!incoming) return;
    setFiles((pinned) => {
      const next = [...pinned];
      for (const f of Array.from(incoming)) {
        if (!next.some((p) => p.name === f.name && p.size === f.size)) next.push({ name: f.name, size: f.size });
      }
      return next;
    });
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    pin(e.dataTransfer.files);
  };

  const onBriefKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
      e.preventDefault();
      dispatch();
    }
  };

  const shown = recipients.people.filter((p) => matches(p, search));
  const status = recipients.loading
    ? "loading workspace members…"
    : recipients.failed
      ? "could not load workspace members"
      : `${recipients.people.length} ${recipients.people.length === 1 ? "person" : "people"} in this workspace`;
  const current = step === null ? null : COURIER_STEPS[step];

  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel handoff-panel" role="dialog" aria-modal="true" aria-labelledby="handoff-title">
        <div className="overlay__head">
          <div>
            <h2 id="handoff-title">Hand off context</h2>
            <p className="handoff-sub">Say who and what — the Context Courier gathers, packs &amp; sends. You watch.</p>
          </div>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </div>

        <div className="handoff-grid">
          <div className="handoff-main">
            <div className="handoff-to">
              <span className="handoff-label">To</span>
              <button type="button" className="handoff-to__chosen" aria-expanded={pickerOpen} onClick={() => setPickerOpen((o) => !o)}>
                {recipient ? (
                  <>
                    <Avatar person={recipient} />
                    <span className="handoff-to__name">{recipient.name}</span>
                    {recipient.roleLine && <span className="handoff-muted">{recipient.roleLine}</span>}
                  </>
                ) : (
                  <span className="handoff-muted">{recipients.loading ? "loading people…" : "pick a person"}</span>
                )}
              </button>
            </div>
            {pickerOpen && (
              <div className="handoff-picker">
                <input type="search" aria-label="search people" placeholder="search people…" value={search} onChange={(e) => setSearch(e.target.value)} autoFocus />
                <p className="handoff-muted" role="status">
                  {status}
                </p>
                {shown.length > 0 ? (
                  <ul aria-label="People">
                    {shown.map((p) => (
                      <li key={p.id}>
                        <button
                          type="button"
                          aria-pressed={p.id === chosenId}
                          onClick={() => {
                            setChosenId(p.id);
                            setPickerOpen(false);
                          }}
                        >
                          <Avatar person={p} />
                          <span>{p.name}</span>
                          <span className="handoff-muted">{p.roleLine}</span>
                        </button>
                      </li>
                    ))}
                  </ul>
                ) : recipients.loading ? (
                  <p className="handoff-muted">loading…</p>
                ) : recipients.failed ? (
                  <button type="button" className="btn" onClick={reload}>
                    retry
                  </button>
                ) : recipients.people.length > 0 ? (
                  <p className="handoff-muted">no match</p>
                ) : (
                  <p className="handoff-muted">no other members in this workspace — invite someone first</p>
                )}
              </div>
            )}

            <div
              className={`handoff-brief${dragOver ? " handoff-brief--drop" : ""}`}
              onDragOver={(e) => {
                e.preventDefault();
                setDragOver(true);
              }}
              onDragLeave={() => setDragOver(false)}
              onDrop={onDrop}
            >
              <textarea aria-label="What to send" placeholder={BRIEF_PLACEHOLDER} value={brief} onChange={(e) => setBrief(e.target.value)} onKeyDown={onBriefKey} rows={4} />
              {dragOver && <div className="handoff-brief__drop">Drop files to attach</div>}
              {files.length > 0 && (
                <ul className="handoff-files" aria-label="Pinned files">
                  {files.map((f) => (
                    <li key={`${f.name}:${f.size}`}>
                      <Icon name="file" />
                      <span>{f.name}</span>
                      <span className="handoff-muted">{formatBytes(f.size)}</span>
                      <button type="button" className="icon-button" aria-label={`Remove ${f.name}`} onClick={() => setFiles((all) => all.filter((x) => x !== f))}>
                        ×
                      </button>
                    </li>
                  ))}
                </ul>
              )}
              {dictation.recording && (
                <div className="handoff-listening" role="status">
                  <span>Listening…</span>
                  <span>{clock(elapsed)}</span>
                  <button type="button" className="btn" onClick={dictation.toggle}>
                    Stop
                  </button>
                </div>
              )}
              {dictation.error && <p className="handoff-error">{dictation.error}</p>}
              <div className="handoff-brief__row">
                <button type="button" className="icon-button" aria-label="attach files" title="attach files" onClick={() => fileInput.current?.click()}>
                  <Icon name="clip" />
                </button>
                <input
                  ref={fileInput}
                  type="file"
                  multiple
                  hidden
                  onChange={(e) => {
                    pin(e.target.files);
                    e.target.value = "";
                  }}
                />
                <button
                  type="button"
                  className="icon-button"
                  aria-label={dictation.supported ? "voice" : "voice unavailable in this browser"}
                  title={dictation.supported ? "voice" : "voice unavailable in this browser"}
                  disabled={!dictation.supported}
                  aria-pressed={dictation.recording}
                  onClick={dictation.toggle}
                >
                  <Icon name="mic" />
                </button>
                <span className="handoff-muted handoff-hint">⌘↵ to dispatch</span>
                <button type="button" className="btn btn--primary" disabled={!canDispatch} onClick={dispatch}>
                  Dispatch
                </button>
              </div>
              {identity.principal === null && <p className="handoff-error">Your sign-in carries no account id; sign in again to hand off context.</p>}
            </div>

            <div className="handoff-log" aria-live="polite" aria-label="Courier log">
              {log.length === 0 && phase === "idle" ? (
                <p className="handoff-muted">Pick a person, say what to send, and hit Dispatch. The Context Courier takes it from there.</p>
              ) : (
                <ol>
                  {log.map((line, i) => (
                    <li key={i} className={`handoff-log__line handoff-log__line--${line.mark === "!" ? "fail" : "ok"}`}>
                      <span className="handoff-log__mark" aria-hidden="true">
                        {line.mark === "working" ? <span className="handoff-spinner" /> : line.mark}
                      </span>
                      <span>{line.text}</span>
                    </li>
                  ))}
                </ol>
              )}
            </div>
            {beam && recipient && (
              <div className="handoff-beam" role="status">
                <span className="handoff-avatar handoff-avatar--me" aria-hidden="true">
                  YO
                </span>
                <div>
                  <strong>Beaming context to {recipient.name}</strong>
                  <p className="handoff-muted">arc-link established · streaming {plural(Math.max(1, parcel.length), "fragment")}</p>
                </div>
                <Avatar person={recipient} />
              </div>
            )}
            {phase === "delivered" && delivered && (
              <div className="handoff-footer handoff-footer--ok" role="status">
                <strong>Sent to {delivered.name}</strong>
                <span>
                  {plural(delivered.count, "fragment")} stored in ctx-handoff · {delivered.id}.
                </span>
              </div>
            )}
            {phase === "failed" && (
              <div className="handoff-footer handoff-footer--fail" role="alert">
                <strong>Not delivered</strong>
                <span>ctx-handoff did not accept the packet. Nothing was recorded as delivered.</span>
              </div>
            )}
          </div>

          <aside className="handoff-parcel" aria-label="Parcel">
            <h3>
              Parcel <span className="handoff-muted">{plural(parcel.length, "item")}</span>
            </h3>
            <p className="handoff-muted">to {recipient ? recipient.name : "—"}</p>
            {parcel.length === 0 ? (
              <p className="handoff-muted">The courier assembles this for you — nothing to pick by hand.</p>
            ) : (
              <ul className="handoff-fragments">
                {parcel.map((f, i) => (
                  <li key={i}>
                    <span className="handoff-dot" style={{ backgroundColor: f.color }} aria-hidden="true" />
                    <span className="handoff-fragments__name">{f.name}</span>
                    <span className="handoff-muted">{f.source}</span>
                    <span className="handoff-bar" aria-hidden="true">
                      <span style={{ width: `${Math.round(f.relevance * 100)}%` }} />
                    </span>
                  </li>
                ))}
              </ul>
            )}
            {current && (
              <div className="handoff-progress">
                <span>{current.label}</span>
                <span>{current.percent}%</span>
                <div className="handoff-bar" role="progressbar" aria-label="Courier progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={current.percent}>
                  <span style={{ width: `${current.percent}%` }} />
                </div>
              </div>
            )}
          </aside>
        </div>
      </div>
    </div>
  );
}
